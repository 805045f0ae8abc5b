#pragma once

#include "core/data/outcome.h"
#include "core/data/progress.h"

#include <functional>

class QWidget;

namespace mx {

// Runs long work (a server backup or restore) on a worker thread while a modal window
// under `title` shows its steps with a progress bar and a "取消" button, enabled while the
// step lets the work stop. The windows keep painting and answering meanwhile; closing the
// progress window asks to stop like the button. Returns the work's outcome once it has
// ended. The work must not touch the windows' database connection (it belongs to this
// thread): it opens its own. `onStop`, when given, runs on the window's thread as soon as
// the user asks to stop (to interrupt a statement the work's connection is running).
Outcome runWithProgress(QWidget *parent, const QString &title, const std::function<Outcome(const WorkProgress &)> &work,
                        const std::function<void()> &onStop = {});

} // namespace mx
