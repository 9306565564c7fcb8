// The Windows program's key source and display: console key records in,
// the Screen drawn in the program's screen buffer whenever a key is awaited.
//
// The console's close, log-off and shutdown events and Ctrl-Break come on a
// thread of their own, and so does the end of the session once the program
// has printed (session_window.h). They are only passed on: the editor's
// thread takes them at its next wait for a key, where no command is half
// done, keeps the document, gives the console back and ends the process.
// The thread that was told never returns: once a handler of a close,
// log-off or shutdown returns, Windows ends the process, and with it a
// recovery file still being written.
//
// A crash keeps what it can: the crash filter has the program keep the
// document as the store holds it, gives the console back, then lets the
// crash take its course.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "console/console.h"
#include "console/termination.h"
#include "console/windows/windows_display.h"
#include "console/windows/windows_keys.h"
#include "console/windows/session_window.h"
#include "console/windows/windows_program.h"
#include "console/windows/windows_session.h"

namespace {

// Windows ends a process five seconds after a close event (log-off and
// shutdown give five to twenty): should the editor's thread not have ended
// it by then, the console is given back just before.
constexpr DWORD GIVE_BACK_BY_MS = 4500;
constexpr DWORD RECORDS_AT_ONCE = 64;
// The console tells of a new buffer size, but not of a window made smaller
// than the buffer: the window's size is looked at again this often.
constexpr DWORD WINDOW_CHECK_MS = 250;
constexpr unsigned LONGEST_REPEAT = 256;
constexpr DWORD EXIT_BY_CONTROL = 0xC000013A;  // STATUS_CONTROL_C_EXIT
// Stack that a thread overflowing its own still has for the crash filter.
constexpr ULONG CRASH_STACK = 64 * 1024;

TerminationHook terminationHook = nullptr;
CrashHook crashHook = nullptr;
volatile LONG crashedThread = 0;  // the first thread to crash, once one has
ShiftState lastShift = 0;
ConsoleShiftKeys shiftKeys;
std::deque<ConsoleKey> pendingKeys;
bool farewellGiven = false;    // consoleFarewell(): further painting is not shown
bool farewellOpenLine = false;  // the farewell left the cursor mid-line
const char* exitNote = nullptr;  // for standard error, after the farewell
void (*idleHook)() = nullptr;
DWORD idleWaitMs = 0;
// The hook's clock: the first key returned since the hook last ran, which
// later keys do not put back.
ULONGLONG firstKeyAt = 0;
bool clockRunning = false;

HANDLE endRequested = nullptr;  // set by the control event's thread
UINT savedOutputCodePage = 0;

void restoreOutputCodePage() {
    if (savedOutputCodePage != 0) SetConsoleOutputCP(savedOutputCodePage);
}

void giveConsoleBack() {
    restoreConsoleSession();
    restoreOutputCodePage();
}

// Tells the editor's thread to end, and holds the thread that was told
// until the process ends. With `timed`, the system ends the process a few
// seconds on, kept or not: the console is given back before then.
[[noreturn]] void holdWhileEnding(bool timed) {
    SetEvent(endRequested);
    if (timed) {
        Sleep(GIVE_BACK_BY_MS);
        giveConsoleBack();
    }
    for (;;) Sleep(INFINITE);
}

BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT: case CTRL_BREAK_EVENT: case CTRL_CLOSE_EVENT: case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: break;
    default: return FALSE;
    }
    // A further event waits here too: the document is kept once, and no
    // event may cut it short. Ctrl-Break sets no time, and the console stays
    // the editor's until the editor gives it back.
    holdWhileEnding(event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT);
}

// Log-off and shutdown, as the window hears of them: the system allows as
// long as for a console's.
void onSessionEnd() { holdWhileEnding(true); }
void onCloseAsked() { SetEvent(endRequested); }

// The document as the store holds it, the console given back and the
// report shown: nothing allocated, for the heap may be what broke. The copy
// goes first: giving the console back writes to it, and a console whose
// output is held up (a selection being made, a paused reader) blocks that
// write, and the copy must not wait on it.
void keepAfterCrash() {
    static char report[TERMINATION_REPORT_SIZE];
    report[0] = 0;
    if (crashHook) crashHook(report);
    giveConsoleBack();
    report[TERMINATION_REPORT_SIZE - 1] = 0;
    if (report[0] != 0) writeErrorText(report);
}

// Once, for the first thread to crash: another that crashes meanwhile
// waits for the first to end the process, and a crash while keeping the
// document ends it at once.
bool firstCrash() {
    LONG self = static_cast<LONG>(GetCurrentThreadId());
    LONG first = InterlockedCompareExchange(&crashedThread, self, 0);
    if (first != 0 && first != self) Sleep(INFINITE);
    return first == 0;
}

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
    if (firstCrash()) keepAfterCrash();
    return EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int sig) {
    if (firstCrash()) keepAfterCrash();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

[[noreturn]] void endByTermination() {
    runTerminationHook(terminationHook, giveConsoleBack);
    std::fflush(nullptr);
    ExitProcess(EXIT_BY_CONTROL);
}

void present() {
    if (farewellGiven || !consoleSessionOpen()) return;
    int cols = SCREEN_COLS, rows = SCREEN_ROWS;
    consoleWindowSize(cols, rows);
    presentScreen(consoleDisplay(), screen, cols, rows);
}

// Reads what the console has: keys go to the queue, a resize repaints.
// False when the console is gone.
bool takeRecords() {
    INPUT_RECORD records[RECORDS_AT_ONCE];
    DWORD count = 0;
    if (!ReadConsoleInputW(consoleInput(), records, RECORDS_AT_ONCE, &count)) return false;
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) invalidateDisplay(consoleDisplay());
        if (records[i].EventType != KEY_EVENT) continue;
        ConsoleKey key = consoleKeyFor(records[i].Event.KeyEvent, shiftKeys);
        if (!key.valid) continue;
        unsigned repeat = key.repeat < LONGEST_REPEAT ? key.repeat : LONGEST_REPEAT;
        for (unsigned n = 0; n < repeat; ++n) pendingKeys.push_back(key);
    }
    return true;
}

DWORD idleTimeout() {
    if (!idleHook || !clockRunning) return INFINITE;
    ULONGLONG waited = GetTickCount64() - firstKeyAt;
    return waited >= idleWaitMs ? 0 : static_cast<DWORD>(idleWaitMs - waited);
}

// Due, the hook runs before keys already read are handed out: typing that
// never pauses must not put it off.
void runHookWhenDue() {
    if (!idleHook || !clockRunning || idleTimeout() != 0) return;
    clockRunning = false;
    idleHook();
}

ConsoleKey waitForKey() {
    for (runHookWhenDue(); pendingKeys.empty(); runHookWhenDue()) {
        present();
        HANDLE handles[2] = {endRequested, consoleInput()};
        DWORD wait = idleTimeout();
        DWORD woke = WaitForMultipleObjects(2, handles, FALSE, wait < WINDOW_CHECK_MS ? wait : WINDOW_CHECK_MS);
        if (woke == WAIT_OBJECT_0) endByTermination();
        if (woke == WAIT_TIMEOUT) continue;
        // A console that cannot be read any more has gone with its window.
        if (woke != WAIT_OBJECT_0 + 1 || !takeRecords()) endByTermination();
    }
    ConsoleKey key = pendingKeys.front();
    pendingKeys.pop_front();
    return key;
}

}  // namespace

std::string utf8OfArgument(const wchar_t* argument) {
    int n = WideCharToMultiByte(CP_UTF8, 0, argument, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, argument, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();  // the terminator
    return out;
}

void useUtf8Output() {
    UINT current = GetConsoleOutputCP();
    if (current == 0 || current == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
    savedOutputCodePage = current;
    std::atexit(restoreOutputCodePage);
}

bool openConsole(TerminationHook onTermination, CrashHook onCrashed) {
    terminationHook = onTermination;
    crashHook = onCrashed;
    char why[160];
    endRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!endRequested || !openConsoleSession(why, sizeof why)) {
        std::fprintf(stderr, "quire: %s\n", endRequested ? why : "cannot wait for the console");
        return false;
    }
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    watchForSessionEnd({onSessionEnd, onCloseAsked});
    ULONG crashStack = CRASH_STACK;
    SetThreadStackGuarantee(&crashStack);
    SetUnhandledExceptionFilter(onCrash);
    std::signal(SIGABRT, onAbort);
    std::atexit(giveConsoleBack);
    return true;
}

KeyEvent readKey() {
    ConsoleKey key = waitForKey();
    lastShift = key.shift;
    if (!clockRunning) {
        firstKeyAt = GetTickCount64();
        clockRunning = true;
    }
    return key.key;
}

ShiftState readShiftState() { return lastShift; }

void setIdleHook(void (*hook)(), int idleMs) {
    idleHook = hook;
    idleWaitMs = idleMs > 0 ? static_cast<DWORD>(idleMs) : 0;
    clockRunning = false;
}

bool isMonochrome() { return false; }

void consoleFarewell(const uint8_t* text, size_t length) {
    farewellGiven = true;
    restoreConsoleSession();
    writeGivenBack(text, length);
    if (length > 0) farewellOpenLine = text[length - 1] != 0x0A;
}

void consoleExit(int status) {
    restoreConsoleSession();
    if (farewellOpenLine) writeGivenBack(reinterpret_cast<const uint8_t*>("\r\n"), 2);
    if (exitNote) std::fputs(exitNote, stderr);
    std::exit(status);
}

void consoleExitNote(const char* line) { exitNote = line; }

const char* consoleProgramName() { return "quire"; }

void runTerminationHook(TerminationHook hook, void (*giveBack)()) {
    // Static: a report names a host path, too much for a short stack.
    static char report[TERMINATION_REPORT_SIZE];
    report[0] = 0;
    if (hook) hook(report);
    if (giveBack) giveBack();
    report[TERMINATION_REPORT_SIZE - 1] = 0;
    if (report[0] != 0) writeErrorText(report);
}

int runKeyViewer() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode)) {
        std::fprintf(stderr, "quire: standard input must be a console\n");
        return 1;
    }
    SetConsoleMode(in, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    std::printf("quire key viewer (Windows console): press keys; Esc twice ends.\n");
    std::fflush(stdout);
    ConsoleShiftKeys shifts;
    int escapes = 0;
    while (escapes < 2) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!ReadConsoleInputW(in, &record, 1, &count)) break;
        if (count == 0 || record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& r = record.Event.KeyEvent;
        ConsoleKey key = consoleKeyFor(r, shifts);
        if (!key.valid) continue;
        std::printf("scan %02X char %02X shift %02X  (key code %02X, scan code %02X, character %04X, state %04lX)\n",
                    key.key.scan, key.key.ch, key.shift, r.wVirtualKeyCode, r.wVirtualScanCode,
                    static_cast<unsigned>(r.uChar.UnicodeChar), static_cast<unsigned long>(r.dwControlKeyState));
        std::fflush(stdout);
        escapes = key.key.scan == SCAN_ESC ? escapes + 1 : 0;
    }
    SetConsoleMode(in, mode);
    return 0;
}
