#pragma once
// Whatever a test or benchmark starts ends when the starter ends, however it
// ends (killed, crashed, stopped at a time limit): the kernel signals the
// child when its parent goes. Programs it starts in turn (an Impress, a
// placed host) are X clients of a private Xvfb, which ends the same way.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace kvtest {

// In the child, between fork and exec; parent: the starter's getpid() before the fork.
inline void endWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // the starter ended before the line above
}

// For a QProcess, before its start().
template <class Process>
void endWithThisProcess(Process &process) {
    process.setChildProcessModifier([parent = getpid()] { endWithParent(parent); });
}

}  // namespace kvtest
