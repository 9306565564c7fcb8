// The program's key source and display: the terminal session on standard
// input and output, and the signal handling around it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "console/console.h"
#include "console/signals.h"
#include "console/termination.h"
#include "console/terminal/renderer.h"
#include "console/terminal/terminal_program.h"
#include "console/terminal/terminal_session.h"

namespace {

ShiftState lastShift = 0;
TerminationHook terminationHook = nullptr;
CrashHook crashHook = nullptr;
bool farewellOpenLine = false;  // the farewell left the cursor mid-line
const char* exitNote = nullptr;  // for standard error, after the farewell
void (*idleHook)() = nullptr;
int idleWaitMs = -1;

// Besides the termination signals, the ones the reader wakes for.
constexpr int OTHER_WAKING_SIGNALS[] = {SIGWINCH, SIGTSTP, SIGCONT};
void onWakingSignal(int sig) {
    int savedErrno = errno;
    // Terminations are recorded for the key wait; one too many: restore now
    // and go.
    (void)sessionSignalArrived(sig);
    if (isTerminationSignal(sig) && countTermination()) {
        restoreSessionFromSignal();
        raiseWithDefaultAction(sig);
    }
    errno = savedErrno;
}

void installHandlers() {
    sigset_t waking = terminationSignalSet();
    for (int sig : OTHER_WAKING_SIGNALS) sigaddset(&waking, sig);
    installTerminationHandler(onWakingSignal);
    struct sigaction sa {};
    sa.sa_handler = onWakingSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : OTHER_WAKING_SIGNALS) sigaction(sig, &sa, nullptr);
    setSessionSignals(waking);

    // A write past the file size limit, or to a printer connection that
    // closed, is a failed write the editor reports (the ERROR banner); by
    // default it would end the process with the terminal left raw.
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);

    installCrashHandlers(crashHook, restoreSessionFromSignal);
}

// The hook runs while the terminal is still ours; its report is printed
// once the terminal is given back, where the user can read it. Further
// terminations are held back from here on, so that none cuts the document
// short while the hook keeps it.
[[noreturn]] void endByTermination(int sig) {
    sigset_t held = terminationSignalSet();
    holdSignals(SIG_BLOCK, &held, nullptr);
    runTerminationHook(terminationHook, restoreSession);
    dieBySignal(sig);
}

void suspend() {
    restoreSession();
    raiseWithDefaultAction(SIGTSTP);
    // Continued.
    struct sigaction sa {};
    sa.sa_handler = onWakingSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    resumeSession();
}

// What the hook writes is not cut short by a termination: one arriving
// meanwhile is taken at the wait that follows.
void runIdleHook() {
    if (!idleHook) return;
    sigset_t held = terminationSignalSet(), old;
    holdSignals(SIG_BLOCK, &held, &old);
    idleHook();
    holdSignals(SIG_SETMASK, &old, nullptr);
}

SessionWake waitForKey(SessionKey& key) {
    for (;;) {
        SessionWake wake = nextSessionKey(key, idleHook ? idleWaitMs : -1);
        switch (wake) {
        case SessionWake::Key: return wake;
        case SessionWake::Idle: runIdleHook(); break;
        case SessionWake::Terminate: endByTermination(sessionSignal());
        case SessionWake::EndOfInput: endByTermination(SIGHUP);
        case SessionWake::Suspend: suspend(); break;
        }
    }
}

bool openOn(bool alternateScreen) {
    const char* term = std::getenv("TERM");
    // TIOCL_GETSHIFTSTATE answers in the first byte; the argument is as
    // wide as a pointer and zeroed, because checkers such as valgrind take
    // TIOCLINUX to read that much.
    char probe[sizeof(char*)] = {6};
    bool console = isLinuxConsoleName(term) || ioctl(STDIN_FILENO, TIOCLINUX, probe) == 0;
    SessionOptions options{STDIN_FILENO, STDOUT_FILENO, alternateScreen, console,
                           saysTrueColour(std::getenv("COLORTERM")), terminalKindFromName(term)};
    installHandlers();
    if (!openSession(options)) {
        std::fprintf(stderr, "quire: cannot set up the terminal: %s\n", std::strerror(errno));
        return false;
    }
    std::atexit(restoreSession);
    return true;
}

void writeOut(const std::string& s) { writeToTerminal(s.data(), s.size()); }


// The key that the last sequence of `k`'s bytes names, as a character
// code: a byte alone, the byte after ESC, or the code of CSI code ; mods u
// and of CSI 27 ; mods ; code ~. 0 for any other form. Key events that gave
// no key (kitty's lone modifier keys) may come before it.
uint32_t lastKeyCode(const SessionKey& k) {
    const uint8_t* b = k.bytes;
    const size_t n = k.byteCount;
    size_t esc = n;
    for (size_t i = 0; i < n; ++i)
        if (b[i] == 0x1B) esc = i;
    if (esc == n) return n == 1 ? b[0] : 0;
    if (esc + 2 == n) return b[esc + 1];
    if (esc + 3 > n || b[esc + 1] != '[') return 0;
    uint32_t fields[3] = {0, 0, 0};
    size_t field = 0;
    bool subField = false;
    for (size_t i = esc + 2; i + 1 < n && field < 3; ++i) {
        if (b[i] == ';') ++field, subField = false;
        else if (b[i] == ':') subField = true;
        else if (b[i] >= '0' && b[i] <= '9' && !subField && fields[field] < 1'000'000)
            fields[field] = fields[field] * 10 + (b[i] - '0');
    }
    if (b[n - 1] == 'u') return fields[0];
    if (b[n - 1] == '~' && fields[0] == 27) return fields[2];
    return 0;
}

// A function key that came as a digit after Esc: which one it stood for.
// Undo and redo by name, Alt-R being the redo key's stand-in.
std::string standInNote(const SessionKey& k) {
    const uint32_t code = lastKeyCode(k);
    if (k.key.scan == SCAN_BACKSPACE && k.key.ch == 0x00) {
        if (!(k.shift & (SHIFT_LEFT | SHIFT_RIGHT))) return " = undo";
        return (code | 0x20) == (REDO_LETTER | 0x20) ? " = redo (Alt-R)" : " = redo";
    }
    bool digit = code >= '0' && code <= '9';
    if (!digit || k.key.ch != 0 || k.key.scan < SCAN_F1 || k.key.scan > SCAN_F10) return "";
    return " = F" + std::to_string(k.key.scan - SCAN_F1 + 1) + " (Esc, then " + static_cast<char>(code) + ")";
}

}  // namespace

bool openTerminal(TerminationHook onTermination, CrashHook onCrash) {
    terminationHook = onTermination;
    crashHook = onCrash;
    return openOn(true);
}

int runKeyViewer() {
    if (!openOn(false)) return 1;
    awaitKeyProtocol();  // its first line names the protocol
    writeOut(std::string("quire key viewer (") + keysInEffectName(sessionKeysInEffect()) +
             "): press keys; Esc twice ends.\r\n"
             "Esc, then 1 ... 9 or 0 within a second, is F1 ... F10.\r\n");
    int escapes = 0;
    KeysInEffect shown = sessionKeysInEffect();
    for (;;) {
        SessionKey k{};
        waitForKey(k);
        // A terminal that answered late has switched protocols meanwhile.
        if (sessionKeysInEffect() != shown) {
            shown = sessionKeysInEffect();
            writeOut(std::string("now using the ") + keysInEffectName(shown) + "\r\n");
        }
        char line[200];
        int len = std::snprintf(line, sizeof line, "scan %02X char %02X shift %02X bytes", k.key.scan,
                                k.key.ch, k.shift);
        std::string text(line, static_cast<size_t>(len));
        for (unsigned i = 0; i < k.byteCount; ++i) {
            std::snprintf(line, sizeof line, " %02x", k.bytes[i]);
            text += line;
        }
        writeOut(text + standInNote(k) + "\r\n");
        bool esc = k.key.scan == SCAN_ESC;
        escapes = esc ? escapes + 1 : 0;
        if (escapes >= 2) break;
    }
    restoreSession();
    return 0;
}

KeyEvent readKey() {
    SessionKey k{};
    waitForKey(k);
    lastShift = k.shift;
    return k.key;
}

ShiftState readShiftState() { return lastShift; }

void setIdleHook(void (*hook)(), int idleMs) {
    idleHook = hook;
    idleWaitMs = idleMs;
}

bool isMonochrome() { return false; }

void consoleFarewell(const uint8_t* text, size_t length) {
    restoreSession();
    std::string out;
    appendMessageText(out, text, length);
    if (length > 0) farewellOpenLine = text[length - 1] != 0x0A;
    writeOut(out);
}

void consoleExit(int status) {
    restoreSession();
    if (farewellOpenLine) writeOut("\r\n");
    if (exitNote) std::fputs(exitNote, stderr);
    std::exit(status);
}

void consoleExitNote(const char* line) { exitNote = line; }

const char* consoleProgramName() { return "quire"; }
