#include "core/data/childprocess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace mx::process {

void tieToParent(QProcess &p)
{
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: async-signal-safe calls only.
    p.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent died before the line above took effect.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

} // namespace mx::process
