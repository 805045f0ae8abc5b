#pragma once

#include <QString>

#include <functional>

namespace mx {

// One step of long work (a server backup or restore) as the window showing it tells it:
// what is being done, how far (done of total; total 0 when nobody can say), and whether
// stopping now would still leave everything as it was.
struct WorkStep {
    QString text;
    int done = 0;
    int total = 0;
    bool cancellable = true;
};

// Called on the thread doing the work, at each step and now and then within one. Returning
// false asks the work to stop; it stops at once while the step is cancellable and goes on
// to its end otherwise.
using WorkProgress = std::function<bool(const WorkStep &)>;

} // namespace mx
