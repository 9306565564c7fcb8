// The POSIX signals whose default action ends the process, as both POSIX
// front ends (the terminal, the SDL window) take them.
//
// Termination signals come from outside and say "end": a hang-up, kill,
// Ctrl-C sent by kill, timers (SIGALRM, SIGVTALRM, SIGPROF), the CPU limit
// (SIGXCPU), SIGUSR1 and SIGUSR2, SIGPOLL, SIGPWR, SIGSTKFLT and the
// real-time signals. The program keeps the document at its next wait for a
// key and then ends by the signal. (SIGPIPE and SIGXFSZ, which a failed
// write raises, are ignored: the write reports its failure.)
//
// Crash signals say the program itself went wrong (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP, SIGSYS), or ask for a core dump (SIGQUIT):
// there is no waiting for a better moment, so the handler does what it can
// at once and the signal's default action follows.
#pragma once

#include <csignal>

#include "console/termination.h"

// Adds every termination signal to `set`, the real-time signals that the C
// library keeps for itself included (which sigprocmask() would leave out:
// hold such a set with holdSignals()).
void addTerminationSignals(sigset_t& set);
// The set of every termination signal.
sigset_t terminationSignalSet();
bool isTerminationSignal(int sig);
// Installs `handler` for every termination signal, the library's own
// included.
void installTerminationHandler(void (*handler)(int));
// sigprocmask() that leaves no signal out of `set`. Async-signal-safe.
void holdSignals(int how, const sigset_t* set, sigset_t* old);
// For a handler: counts a termination signal that has arrived. A busy
// editor finishes its command and keeps the document at its next key wait,
// however many arrive meanwhile (a hang-up often comes with a SIGTERM), so
// they are only recorded; true once there is one more than that (three):
// the editor is not coming back, and the caller ends the process at once.
// Async-signal-safe.
bool countTermination();

// Installs the handler of every crash signal: on a stack of its own (a
// stack overflow is a crash too), with every other signal held back, it
// runs `hook` (may be null), gives the display back with `giveBack`
// (async-signal-safe; may be null), writes its report to standard error and ends
// the process by the signal's default action (a core dump where it makes
// one).
void installCrashHandlers(CrashHook hook, void (*giveBack)());
