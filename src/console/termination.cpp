#include "console/termination.h"

#include "console/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int TERMINATION_SIGNALS[] = {SIGHUP,  SIGINT,  SIGTERM, SIGUSR1, SIGUSR2,   SIGALRM,
                                       SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR, SIGSTKFLT};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGQUIT};

// Terminations that may arrive before the editor is back at the key wait.
constexpr int TERMINATIONS_WAITED_FOR = 2;
volatile sig_atomic_t terminations = 0;

CrashHook crashHook = nullptr;
void (*crashGiveBack)() = nullptr;
alignas(16) char crashStack[64 * 1024];
char crashReport[TERMINATION_REPORT_SIZE];

void onCrash(int sig) {
    int savedErrno = errno;
    if (crashGiveBack) crashGiveBack();
    crashReport[0] = 0;
    if (crashHook) crashHook(crashReport);
    crashReport[TERMINATION_REPORT_SIZE - 1] = 0;
    for (size_t length = strnlen(crashReport, TERMINATION_REPORT_SIZE), done = 0; done < length;) {
        ssize_t n = write(STDERR_FILENO, crashReport + done, length - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    errno = savedErrno;
    // The handler was reset on entry: delivered with the default action as
    // soon as the handler returns (a fault's instruction, run again, faults
    // again the same way).
    raise(sig);
}

}  // namespace

void addTerminationSignals(sigset_t& set) {
    for (int sig : TERMINATION_SIGNALS) sigaddset(&set, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
}

sigset_t terminationSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    addTerminationSignals(set);
    return set;
}

bool countTermination() {
    terminations = terminations + 1;
    return terminations > TERMINATIONS_WAITED_FOR;
}

bool isTerminationSignal(int sig) {
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) return true;
    for (int t : TERMINATION_SIGNALS)
        if (t == sig) return true;
    return false;
}

void installCrashHandlers(CrashHook hook, void (*giveBack)()) {
    crashHook = hook;
    crashGiveBack = giveBack;
    stack_t ss{};
    ss.ss_sp = crashStack;
    ss.ss_size = sizeof crashStack;
    sigaltstack(&ss, nullptr);
    struct sigaction crash {};
    crash.sa_handler = onCrash;
    crash.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigfillset(&crash.sa_mask);
    for (int sig : CRASH_SIGNALS) sigaction(sig, &crash, nullptr);
}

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
