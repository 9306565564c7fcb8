#include "console/terminal/terminal_session.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <linux/kd.h>
#include <termios.h>
#include <unistd.h>

#include "console/signals.h"
#include "console/terminal/key_decoder.h"
#include "console/terminal/key_tables.h"
#include "console/terminal/renderer.h"

namespace {

// Long enough for the rest of a sequence split across reads, short enough
// that a lone Esc feels immediate.
constexpr int ESCAPE_WAIT_MS = 40;
// A paste that has sent nothing for this long has lost its end marker (a
// program that died mid-paste, a marker cut off): it ends, so that the keys
// typed after it are keys again.
constexpr int PASTE_WAIT_MS = 2000;
// A digit this soon after Esc stands for a function key; after a longer
// pause it is typed.
constexpr int STAND_IN_WAIT_MS = 1000;
constexpr size_t QUEUE_SIZE = 1024;
constexpr size_t READ_CHUNK = 512;  // at most one key per byte: fits the queue
// A whole screen in colour, once, instead of growing to it while painting.
constexpr size_t FRAME_RESERVE = 16 * 1024;

struct Session {
    SessionOptions options;
    termios saved;
    bool open;
    TerminalModes modes;
    KeyDecoder decoder;
    RendererState renderer;
    int rows, cols;
    ProtocolProbe probe;
    timespec probeStart;  // when the query went out; its wait runs from here
    SessionKey queue[QUEUE_SIZE];
    size_t queueHead, queueCount;
    uint8_t recent[32];  // bytes since the last decoded event
    size_t recentCount;
    sigset_t signals;
    std::string frame;
    bool numericPad;  // the console's pad is left out of application mode
    // The clock of the wake-up call: it starts with the first key returned
    // after the last Idle (or since the session opened) and is not put back
    // by the keys after that one.
    timespec firstKeyAt;
    bool clockRunning;
    timespec escAt;  // when the bytes of the last Esc had come, at the latest
    timespec lastInputAt;  // when bytes last came: the wait for the rest of a
                           // sequence, or for a paste's end, runs from here
    timespec quietAt;      // when no input was last found waiting
    timespec bytesCameAt;  // the earliest the bytes being fed can have come
    bool pasteStartDropped;  // the first key of a paste fell to the notice
    TerminalKind terminal;   // as its answer or, until then, TERM says
    bool modifyKeysReplied;  // it answered for modifyOtherKeys
};

Session session;

// Written by openSession, read by the signal-safe restore.
char exitBytes[128];
size_t exitLength;
volatile sig_atomic_t restored = 1;

volatile sig_atomic_t terminateSignal = 0;
volatile sig_atomic_t suspendRequested = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;
int lastTerminateSignal = 0;

// False when the terminal is gone: nothing to show it on. A terminal left
// non-blocking by another program is waited for, so that no frame or mode
// change is cut short. Async-signal-safe.
bool writeAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            if (poll(&pfd, 1, -1) > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
            continue;
        }
        if (n <= 0) return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool writeString(const std::string& s) { return writeAll(session.options.outFd, s.data(), s.size()); }

void queryWindowSize() {
    winsize ws{};
    if (ioctl(session.options.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        session.rows = ws.ws_row;
        session.cols = ws.ws_col;
    } else {
        session.rows = SCREEN_ROWS;
        session.cols = SCREEN_COLS;
    }
}

void rememberExitBytes() {
    std::string s = exitSequence(session.modes);
    exitLength = s.size() < sizeof exitBytes ? s.size() : sizeof exitBytes;
    std::memcpy(exitBytes, s.data(), exitLength);
}

long millisecondsBetween(const timespec& start, const timespec& end) {
    return (end.tv_sec - start.tv_sec) * 1000L + (end.tv_nsec - start.tv_nsec) / 1000000L;
}

long millisecondsSince(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return millisecondsBetween(start, now);
}

bool probing() { return !session.modes.protocolOn; }
long probeTimeLeft() { return PROBE_WAIT_MS - millisecondsSince(session.probeStart); }

void writeKeyProtocol() {
    if (!session.numericPad) writeString(protocolSequence(session.modes.protocol, session.modes.applicationKeypad));
}

// The answers are in, or their wait is over: the protocol they ask for goes
// on (modifyOtherKeys when nothing came; a kitty reply that comes later
// still switches, in onDecoded).
void settleProtocol() {
    session.modes.protocol = probeResult(session.probe);
    session.modes.protocolOn = true;
    // Where the application keypad codes the pad's arrows as another
    // terminal's digits, it is not asked for.
    session.modes.applicationKeypad = !terminalTraits(session.terminal).rxvtPad;
    writeKeyProtocol();
    rememberExitBytes();
}

// The kitty reply came after the probe's wait, but before the attributes.
void switchToKitty() {
    writeString(protocolOffSequence(session.modes.protocol, session.modes.applicationKeypad) +
                protocolSequence(KeyProtocol::Kitty));
    session.modes.protocol = KeyProtocol::Kitty;
    rememberExitBytes();
}

// The bytes of `event` among those fed since the last event: all of them,
// but for an Esc that the byte after it decided (ESC then ESC, a digit or a
// character outside ASCII began no sequence): that byte is the next key's.
size_t bytesOf(const DecodedEvent& event) {
    bool decidedByNext = event.key.scan == SCAN_ESC && event.key.ch == 0x1B && session.recentCount == 2 &&
                         session.recent[0] == 0x1B;
    return decidedByNext ? 1 : session.recentCount;
}

// What an answer says about the terminal, whenever it comes: the way its
// keys are read follows at once.
void learnTerminal(const DecodedEvent& event) {
    if (event.kind == DecodedKind::ModifyKeysReply) session.modifyKeysReplied = true;
    if (event.kind != DecodedKind::TerminalId) return;
    session.terminal = terminalKindFromAttributes(event.value);
    session.decoder.settings = settingsFor(session.terminal, session.decoder.settings);
}

void onDecoded(const DecodedEvent& event, void*) {
    size_t own = session.recentCount;
    if (event.kind == DecodedKind::Key) {
        if (decoderAfterEsc(session.decoder)) session.escAt = session.lastInputAt;  // an Esc
        own = bytesOf(event);
    }
    if (event.kind == DecodedKind::Key && session.queueCount < QUEUE_SIZE) {
        SessionKey& k = session.queue[(session.queueHead + session.queueCount) % QUEUE_SIZE];
        k.key = event.key;
        k.shift = event.shift;
        k.byteCount = static_cast<uint8_t>(own);
        std::memcpy(k.bytes, session.recent, own);
        k.withNext = own < session.recentCount;
        ++session.queueCount;
    } else if (event.kind != DecodedKind::Key) {
        learnTerminal(event);
        probeEvent(session.probe, event);
        if (probing()) {
            if (session.probe.finished) settleProtocol();
        } else if (session.probe.kittyReplied && session.modes.protocol == KeyProtocol::ModifyOtherKeys) {
            switchToKitty();
        }
    }
    session.recentCount -= own;
    std::memmove(session.recent, session.recent + own, session.recentCount);
}

// Byte by byte, so that each key knows the bytes it came in. Whether a
// digit was typed soon enough after Esc goes by when the two came, not by
// when the editor got round to reading them: where that is not known
// exactly, the Esc is taken as late and the digit as early as they can
// have come.
void feedBytes(const uint8_t* bytes, size_t count) {
    if (decoderAfterEsc(session.decoder) &&
        millisecondsBetween(session.escAt, session.bytesCameAt) > STAND_IN_WAIT_MS)
        expireStandIn(session.decoder);
    for (size_t i = 0; i < count; ++i) {
        if (session.recentCount < sizeof session.recent) session.recent[session.recentCount++] = bytes[i];
        feedDecoder(session.decoder, bytes + i, 1, onDecoded, nullptr);
    }
}

enum class Input { Bytes, TimedOut, Interrupted, Gone };

// Waits up to `timeoutMs` (-1 for ever) and reads what came. The session's
// signals are unblocked only inside ppoll, so one arriving after the flags
// were checked still interrupts the wait. The probe's short waits leave the
// flags for the reader (`checkFlags` false) instead of spinning on them.
Input waitAndRead(int timeoutMs, bool checkFlags = true) {
    sigset_t old;
    holdSignals(SIG_BLOCK, &session.signals, &old);
    if (checkFlags && (terminateSignal || suspendRequested || continued || resized)) {
        holdSignals(SIG_SETMASK, &old, nullptr);
        return Input::Interrupted;
    }
    pollfd pfd{session.options.inFd, POLLIN, 0};
    // Bytes already waiting came while the editor was busy elsewhere.
    int ready = poll(&pfd, 1, 0);
    const bool waited = ready == 0;
    if (waited) {
        clock_gettime(CLOCK_MONOTONIC, &session.quietAt);
        timespec ts{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
        ready = ppoll(&pfd, 1, timeoutMs < 0 ? nullptr : &ts, &old);
    }
    int pollErrno = errno;
    holdSignals(SIG_SETMASK, &old, nullptr);
    if (ready < 0) return pollErrno == EINTR ? Input::Interrupted : Input::Gone;
    if (ready == 0) return Input::TimedOut;
    uint8_t buffer[READ_CHUNK];
    ssize_t n = read(session.options.inFd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Input::Interrupted;
    if (n <= 0) return Input::Gone;
    clock_gettime(CLOCK_MONOTONIC, &session.lastInputAt);
    // Bytes that came during the wait came just now; bytes found waiting
    // may have come at any time since none were.
    session.bytesCameAt = waited ? session.lastInputAt : session.quietAt;
    if (static_cast<size_t>(n) < sizeof buffer) session.quietAt = session.lastInputAt;  // all taken
    feedBytes(buffer, static_cast<size_t>(n));
    return Input::Bytes;
}

// The query goes out and nothing waits for its answers: the first frame is
// drawn meanwhile, and the answers are taken as they come (onDecoded). The
// provisional protocol, modifyOtherKeys, is what a silent terminal gets.
void startProbe() {
    session.modes.protocol = KeyProtocol::ModifyOtherKeys;
    session.modes.protocolOn = false;
    writeAll(session.options.outFd, PROTOCOL_QUERY, sizeof PROTOCOL_QUERY - 1);
    clock_gettime(CLOCK_MONOTONIC, &session.probeStart);
}

void setRawMode() {
    termios raw = session.saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(session.options.inFd, TCSADRAIN, &raw);
}

// False when the console would not say.
bool consoleShiftState(int fd, ShiftState& flags) {
    // TIOCL_GETSHIFTSTATE; zeroed to a pointer's width, as openOn's probe.
    char state[sizeof(char*)] = {6};
    if (ioctl(fd, TIOCLINUX, state) != 0) return false;
    flags = linuxShiftFlags(static_cast<uint8_t>(state[0]));
    return true;
}

// The console sends Alt with a key as ESC before the key's own byte, both
// at once, and the decoder takes ESC and a digit for Esc and the function
// key the digit stands for. With Alt held they are Alt with the digit: the
// Esc is dropped and the key after it, still in the queue, becomes that.
bool dropAltPrefix(const SessionKey& key, ShiftState keyboard) {
    if (!(keyboard & SHIFT_ALT) || !key.withNext || key.key.scan != SCAN_ESC || session.queueCount == 0)
        return false;
    SessionKey& next = session.queue[session.queueHead];
    if (next.byteCount != 1 || next.bytes[0] < '0' || next.bytes[0] > '9') return false;
    const PcKey altDigit = charKey(next.bytes[0], SHIFT_ALT);
    next.key = altDigit.key;
    next.shift = altDigit.shift;
    return true;
}

// The window is too small for the screen, which the renderer then replaces
// with its notice.
bool showsNotice() {
    return session.modes.alternateScreen && (session.rows < SCREEN_ROWS || session.cols < SCREEN_COLS);
}

// Nothing is drawn once the terminal has been given back.
void renderScreen() {
    if (!session.modes.alternateScreen || restored) return;
    session.frame.clear();
    renderFrame(session.renderer, screen, session.rows, session.cols, session.frame);
    // A frame that did not get through leaves the display unknown.
    if (!session.frame.empty() && !writeString(session.frame)) invalidateRenderer(session.renderer);
}

}  // namespace

bool openSession(const SessionOptions& options) {
    session.options = options;
    if (!session.options.consoleShiftState) session.options.consoleShiftState = consoleShiftState;
    if (tcgetattr(options.inFd, &session.saved) != 0) return false;
    session.queueHead = session.queueCount = session.recentCount = 0;
    // The console's keypad codes do not say whether Num Lock is on: start
    // from its LED and let the decoder follow the Num Lock key. Where the
    // light cannot be read (TERM=linux over ssh or in tmux) the pad is left
    // numeric: it then sends digits or cursor keys as Num Lock says, where
    // its application codes would be guessed.
    char leds = 0;
    bool ledsKnown = options.linuxConsole && ioctl(options.inFd, KDGKBLED, &leds) == 0;
    session.numericPad = options.linuxConsole && !ledsKnown;
    session.terminal = options.linuxConsole ? TerminalKind::Unknown : options.terminal;
    session.modifyKeysReplied = false;
    initDecoder(session.decoder,
                settingsFor(session.terminal, {session.saved.c_cc[VERASE] == 0x08, options.linuxConsole,
                                               session.numericPad, false, false}));
    if (ledsKnown) setDecoderNumLock(session.decoder, (leds & LED_NUM) != 0);
    initRenderer(session.renderer, options.trueColour);
    session.frame.reserve(FRAME_RESERVE);
    session.renderer.cursorShapes = !options.linuxConsole;
    queryWindowSize();
    session.modes = {options.alternateScreen, KeyProtocol::Legacy};
    session.probe = {};
    session.clockRunning = false;
    session.pasteStartDropped = false;
    clock_gettime(CLOCK_MONOTONIC, &session.lastInputAt);
    session.quietAt = session.bytesCameAt = session.escAt = session.lastInputAt;
    rememberExitBytes();
    setRawMode();
    restored = 0;
    session.open = true;
    writeString(enterSequence(session.modes));
    // The console answers no key protocol query and has its own keys.
    if (options.linuxConsole) {
        session.probe.finished = true;
        writeKeyProtocol();
    } else {
        startProbe();
    }
    rememberExitBytes();
    return true;
}

void awaitKeyProtocol() {
    // A terminal that answers nothing must not hang anything: after the
    // wait the protocol is what the answers so far ask for.
    while (probing()) {
        long left = probeTimeLeft();
        if (left <= 0 || waitAndRead(static_cast<int>(left), false) == Input::Gone) {
            if (probing()) settleProtocol();
        }
    }
}

void setSessionSignals(const sigset_t& signals) { session.signals = signals; }

SessionWake nextSessionKey(SessionKey& key, int idleMs) {
    for (;;) {
        if (terminateSignal) {
            lastTerminateSignal = terminateSignal;
            terminateSignal = 0;
            return SessionWake::Terminate;
        }
        if (suspendRequested) {
            suspendRequested = 0;
            return SessionWake::Suspend;
        }
        if (continued) {
            continued = 0;
            if (!restored) setRawMode();
            invalidateRenderer(session.renderer);
        }
        if (resized) {
            resized = 0;
            queryWindowSize();
            invalidateRenderer(session.renderer);
        }
        // Due, it comes before keys already read: typing, or a paste, that
        // never pauses must not put it off.
        if (idleMs >= 0 && session.clockRunning && millisecondsSince(session.firstKeyAt) >= idleMs) {
            session.clockRunning = false;
            return SessionWake::Idle;
        }
        if (session.queueCount > 0) {
            key = session.queue[session.queueHead];
            session.queueHead = (session.queueHead + 1) % QUEUE_SIZE;
            --session.queueCount;
            // While the window is too small the notice is all there is to
            // see: a key would act unseen (F10, Up, Enter is Exit). What
            // is left of a paste whose start went that way still starts
            // a change of its own.
            if (showsNotice()) {
                session.pasteStartDropped = (key.key.pasteStart || session.pasteStartDropped) && key.key.pasted;
                continue;
            }
            if (key.key.pasted && session.pasteStartDropped) key.key.pasteStart = true;
            session.pasteStartDropped = false;
            // The console's bytes carry no modifiers; its keyboard state
            // does, read as soon as the key is taken.
            // Pasted text was not typed: no key was held for it.
            ShiftState keyboard = 0;
            if (session.options.linuxConsole && !key.key.pasted &&
                session.options.consoleShiftState(session.options.inFd, keyboard)) {
                if (dropAltPrefix(key, keyboard)) continue;
                PcKey pc = consoleKey(key.key, key.shift, keyboard);
                key.key = pc.key;
                key.shift = pc.shift;
            }
            if (!session.clockRunning) {
                clock_gettime(CLOCK_MONOTONIC, &session.firstKeyAt);
                session.clockRunning = true;
            }
            return SessionWake::Key;
        }
        renderScreen();
        bool pasting = decoderInPaste(session.decoder);
        bool waiting = pasting || decoderWaiting(session.decoder);
        int wait = -1;
        if (waiting) {
            // What is left of it: a wake-up that cut the wait short (the
            // idle time, the probe's) must not start it again, or a paste
            // whose end never comes would go on taking keys as its text.
            long left = (pasting ? PASTE_WAIT_MS : ESCAPE_WAIT_MS) - millisecondsSince(session.lastInputAt);
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        if (idleMs >= 0 && session.clockRunning) {
            long idleLeft = idleMs - millisecondsSince(session.firstKeyAt);
            if (idleLeft < 0) idleLeft = 0;
            // Only a wait that ran its whole escape time may end a sequence.
            if (wait < 0 || idleLeft < wait) {
                wait = static_cast<int>(idleLeft);
                waiting = false;
            }
        }
        // The probe's wait ends on time while the reader waits for keys.
        if (probing()) {
            long probeLeft = probeTimeLeft() > 0 ? probeTimeLeft() : 0;
            if (wait < 0 || probeLeft < wait) {
                wait = static_cast<int>(probeLeft);
                waiting = false;
            }
        }
        Input got = waitAndRead(wait);
        if (probing() && probeTimeLeft() <= 0) settleProtocol();
        if (got == Input::TimedOut && waiting) expireDecoder(session.decoder, onDecoded, nullptr);
        if (got == Input::Gone) return SessionWake::EndOfInput;
    }
}

int sessionSignal() { return lastTerminateSignal; }
KeyProtocol sessionProtocol() { return session.modes.protocol; }
KeysInEffect sessionKeysInEffect() {
    return keysInEffect(session.modes.protocol, session.modifyKeysReplied, session.terminal);
}

void restoreSession() {
    if (restored) return;
    restored = 1;
    writeAll(session.options.outFd, exitBytes, exitLength);
    tcsetattr(session.options.inFd, TCSADRAIN, &session.saved);
}

void restoreSessionFromSignal() {
    if (restored) return;
    restored = 1;
    writeAll(session.options.outFd, exitBytes, exitLength);
    tcsetattr(session.options.inFd, TCSANOW, &session.saved);
}

void resumeSession() {
    // Told to end while stopped (kill %1 sends SIGTERM, then SIGCONT): the
    // editor is about to keep the document and go. Taking the terminal
    // back from the background would only stop it again (SIGTTOU), the
    // document unkept, until someone brought it to the foreground.
    if (!session.open || !restored || terminateSignal) return;
    setRawMode();
    restored = 0;
    writeString(enterSequence(session.modes));
    if (!probing()) writeKeyProtocol();
    invalidateRenderer(session.renderer);
}

bool writeToTerminal(const char* bytes, size_t length) { return writeAll(session.options.outFd, bytes, length); }

bool sessionSignalArrived(int sig) {
    switch (sig) {
    case SIGWINCH: resized = 1; return false;
    case SIGTSTP: suspendRequested = 1; return false;
    case SIGCONT: continued = 1; return false;
    default: break;
    }
    bool second = terminateSignal != 0;
    terminateSignal = sig;
    return second;
}
