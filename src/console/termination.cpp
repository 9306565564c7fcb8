#include "console/termination.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

void runTerminationHook(TerminationHook hook, void (*giveBack)()) {
    // Static: a report names a host path, too much for a short stack.
    static char report[TERMINATION_REPORT_SIZE];
    report[0] = 0;
    if (hook) hook(report);
    if (giveBack) giveBack();
    report[TERMINATION_REPORT_SIZE - 1] = 0;
    if (report[0] != 0) std::fputs(report, stderr);
}

void raiseWithDefaultAction(int sig) {
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}

void dieBySignal(int sig) {
    raiseWithDefaultAction(sig);
    _exit(128 + sig);
}
