// The program's terminal: raw mode, the screen modes, the key protocol, the
// frame renderer and the key reader, over a pair of file descriptors.
//
// One session at a time. The program opens it on its standard input and
// output; tests open it on a pseudo-terminal. Signal handlers only record
// what arrived (sessionSignalArrived, async-signal-safe); the waiting reader
// wakes and reports it, so that anything more than a flag runs outside the
// handler.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/terminal/terminal_modes.h"

struct SessionOptions {
    int inFd;
    int outFd;
    bool alternateScreen;  // and the Screen is rendered before each wait
    bool linuxConsole;     // TERM or the tty says it is the Linux console
    bool trueColour;
    TerminalKind terminal = TerminalKind::Unknown;  // as TERM says, until it answers
    // Where the Linux console's shift state comes from; nullptr: the
    // console itself. Tests, on a pseudo-terminal, hold keys of their own.
    bool (*consoleShiftState)(int fd, ShiftState& flags) = nullptr;
};

// A key with the bytes it came in (the first 32 of them).
struct SessionKey {
    KeyEvent key;
    ShiftState shift;
    uint8_t byteCount;
    uint8_t bytes[32];
    bool withNext;  // an Esc whose byte came together with the next key's
};

enum class SessionWake : uint8_t {
    Key,          // a key is in hand
    Terminate,    // hang-up, termination or interrupt; sessionSignal() says which
    Suspend,      // a stop was asked for
    EndOfInput,   // the terminal is gone
    Idle,         // the time asked for has passed since the first key after the last Idle
};

// Saves the tty's settings, makes it raw, enters the screen modes and asks
// the terminal which key protocol it speaks, without waiting for the answer:
// the best protocol the terminal answers for within PROBE_WAIT_MS is turned
// on as the answers come in, while keys are read. False when the input is
// not a terminal whose settings can be read.
bool openSession(const SessionOptions& options);
// Waits until the key protocol is settled (at most PROBE_WAIT_MS after the
// session was opened); sessionProtocol() then says which it is.
void awaitKeyProtocol();
// The signals that sessionSignalArrived() is installed for; they are held
// back only while the reader decides to wait, so none is missed.
void setSessionSignals(const sigset_t& signals);
// Shows the Screen (when rendering) and waits for the next key or signal.
// While the window is too small to show it, keys are dropped: the notice
// that takes the Screen's place says so.
// With `idleMs` >= 0 it also wakes with Idle once that long has passed since
// the first key it returned after the last Idle, however many keys came
// since, and before it returns any key already read; after an Idle the
// clock waits for the next key to start it again.
SessionWake nextSessionKey(SessionKey& key, int idleMs = -1);
int sessionSignal();
// The protocol turned on, or while the answers are awaited, the one a
// silent terminal will get.
KeyProtocol sessionProtocol();
// How keys are coded, as far as the terminal has shown it.
KeysInEffect sessionKeysInEffect();

// Undoes everything openSession() did, in reverse order; idempotent.
void restoreSession();
// The same for a signal handler: async-signal-safe writes only.
void restoreSessionFromSignal();
// Back after a stop: raw mode, screen modes and key protocol again, and a
// full repaint; nothing when a termination came meanwhile.
void resumeSession();
// Writes all of `bytes` to the session's output (also once restored, for
// the farewell), waiting out a terminal left non-blocking; false when the
// terminal is gone. Async-signal-safe.
bool writeToTerminal(const char* bytes, size_t length);
// Records a signal for the reader; async-signal-safe. Returns true when a
// termination signal was already waiting to be handled (a second one).
bool sessionSignalArrived(int sig);
