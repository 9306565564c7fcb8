#include "console/termination.h"

#include "console/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int TERMINATION_SIGNALS[] = {SIGHUP,  SIGINT,  SIGTERM, SIGUSR1, SIGUSR2,   SIGALRM,
                                       SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR, SIGSTKFLT};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGQUIT};

// The C library keeps the kernel's first real-time signals (32 and 33
// with glibc, below its SIGRTMIN) for its threads: its sigaction() and
// sigaddset() refuse them and its sigprocmask() leaves them out. Sent from
// outside (kill -32), they end the process all the same, so they are
// handled, held back and given their default action again through the
// kernel's own calls.
constexpr int KERNEL_FIRST_REALTIME = 32;
bool keptByLibrary(int sig) { return sig >= KERNEL_FIRST_REALTIME && sig < SIGRTMIN; }

// The kernel's record of a signal's action, copied whole: its layout is the
// architecture's, and never looked into.
struct KernelAction {
    alignas(16) unsigned char bytes[64];
};
// The kernel's signal set: as many bytes as its signals need.
constexpr size_t KERNEL_SET_SIZE = (_NSIG - 1) / 8;
constexpr int LIBRARY_SIGNALS_MAX = 8;
KernelAction libraryDefaults[LIBRARY_SIGNALS_MAX];
bool libraryHandled = false;

bool kernelAction(int sig, const KernelAction* set, KernelAction* old) {
    return syscall(SYS_rt_sigaction, sig, set, old, KERNEL_SET_SIZE) == 0;
}

// sigaddset() for any signal of the kernel's. Async-signal-safe.
void addSignal(sigset_t& set, int sig) {
    constexpr size_t BITS = 8 * sizeof(unsigned long);
    unsigned long words[sizeof(sigset_t) / sizeof(unsigned long)];
    std::memcpy(words, &set, sizeof words);
    words[(sig - 1) / BITS] |= 1UL << ((sig - 1) % BITS);
    std::memcpy(&set, words, sizeof words);
}

// Terminations that may arrive before the editor is back at the key wait.
constexpr int TERMINATIONS_WAITED_FOR = 2;
volatile sig_atomic_t terminations = 0;

CrashHook crashHook = nullptr;
void (*crashGiveBack)() = nullptr;
alignas(16) char crashStack[64 * 1024];
char crashReport[TERMINATION_REPORT_SIZE];

// The copy goes before the display is given back: giving back a terminal
// whose output is held up (flow control, a reader that stopped) blocks,
// maybe for good, and the copy must not wait on it.
void onCrash(int sig) {
    int savedErrno = errno;
    crashReport[0] = 0;
    if (crashHook) crashHook(crashReport);
    if (crashGiveBack) crashGiveBack();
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
    for (int sig = KERNEL_FIRST_REALTIME; sig <= SIGRTMAX; ++sig) addSignal(set, sig);
}

void installTerminationHandler(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    for (int sig : TERMINATION_SIGNALS) sigaction(sig, &sa, nullptr);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &sa, nullptr);
    // The library's own take the very action the library just set for
    // SIGTERM, as the kernel holds it (its return path included).
    KernelAction like;
    if (!kernelAction(SIGTERM, nullptr, &like)) return;
    for (int sig = KERNEL_FIRST_REALTIME; keptByLibrary(sig) && sig - KERNEL_FIRST_REALTIME < LIBRARY_SIGNALS_MAX; ++sig)
        if (!kernelAction(sig, &like, &libraryDefaults[sig - KERNEL_FIRST_REALTIME])) return;
    libraryHandled = true;
}

void holdSignals(int how, const sigset_t* set, sigset_t* old) {
    // The kernel's call: the library's would drop its own signals from `set`.
    syscall(SYS_rt_sigprocmask, how, set, old, KERNEL_SET_SIZE);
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
    if (sig >= KERNEL_FIRST_REALTIME && sig <= SIGRTMAX) return true;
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
    addTerminationSignals(crash.sa_mask);  // the library's own too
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
    if (!keptByLibrary(sig)) signal(sig, SIG_DFL);
    else if (libraryHandled) kernelAction(sig, &libraryDefaults[sig - KERNEL_FIRST_REALTIME], nullptr);
    sigset_t only;
    sigemptyset(&only);
    addSignal(only, sig);
    holdSignals(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}

void dieBySignal(int sig) {
    raiseWithDefaultAction(sig);
    _exit(128 + sig);
}
