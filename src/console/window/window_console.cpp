// The window program's key source and display: SDL events in, the Screen
// drawn in the window whenever a key is awaited.
#include <SDL.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "console/console.h"
#include "console/cp437.h"
#include "console/signals.h"
#include "console/termination.h"
#include "console/utf8.h"
#include "console/window/window_display.h"
#include "console/window/window_font.h"
#include "console/window/window_input.h"
#include "console/window/window_program.h"

namespace {

ConsoleFont font;
WindowInput input;
ShiftState lastShift = 0;
TerminationHook terminationHook = nullptr;
bool farewellOpenLine = false;
const char* exitNote = nullptr;  // for standard error, after the farewell
bool endingOnPurpose = false;  // Exit, or a termination that has kept the document
bool farewellGiven = false;    // consoleFarewell(): further painting is not shown
volatile sig_atomic_t endingSignal = 0;
void (*idleHook)() = nullptr;
uint32_t idleWaitMs = 0;
// The hook's clock: SDL ticks of the first key returned since the hook
// last ran, which later keys do not put back.
uint32_t firstKeyAt = 0;
bool clockRunning = false;

// How long a wait may last at most: signals are noticed between waits.
constexpr uint32_t LONGEST_WAIT_MS = 200;

void onEndingSignal(int sig) {
    // Recorded for the key wait; one too many: go now.
    if (countTermination()) raiseWithDefaultAction(sig);
    if (endingSignal == 0) endingSignal = sig;
}

void installHandlers(CrashHook onCrash) {
    installTerminationHandler(onEndingSignal);
    // The window goes with the process: nothing to give back first.
    installCrashHandlers(onCrash, nullptr);
    // A write past the file size limit, or to a printer connection that
    // closed, is a failed write the editor reports (the ERROR banner).
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
}

// The document is kept before the window goes, however it was closed.
[[noreturn]] void endByTermination(int sig) {
    // Further terminations wait until the document is kept.
    const sigset_t held = terminationSignalSet();
    holdSignals(SIG_BLOCK, &held, nullptr);
    endingOnPurpose = true;
    // The window goes with the process: tearing it down first would only
    // give the X server a last chance to refuse a request, which ends the
    // process before the report is printed.
    runTerminationHook(terminationHook, nullptr);
    dieBySignal(sig);
}

// The display can go away under the program (the X server ends with the
// session): the library below SDL then ends the process with exit(), from
// inside a wait for keys, where the document is whole. It is kept as on a
// hang-up.
void keepDocumentAtExit() {
    if (endingOnPurpose || !terminationHook) return;
    endingOnPurpose = true;
    runTerminationHook(terminationHook, nullptr);
}

bool anythingBlinks() {
    if (cursorVisible()) return true;
    for (const auto& row : screen.cells)
        for (const Cell& cell : row)
            if (cell.attr & 0x80) return true;
    return false;
}

uint32_t waitLimit(uint32_t now) {
    if (!anythingBlinks()) return LONGEST_WAIT_MS;
    uint32_t untilBlink = CURSOR_BLINK_MS - now % CURSOR_BLINK_MS;
    return untilBlink < LONGEST_WAIT_MS ? untilBlink : LONGEST_WAIT_MS;
}

void waitForEvents() {
    uint32_t now = SDL_GetTicks();
    if (!farewellGiven) presentScreen(screen, blinkPhaseAt(now), input.exposed);
    input.exposed = false;
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, static_cast<int>(waitLimit(now)))) return;
    takeWindowEvent(event, input);
    while (SDL_PollEvent(&event)) takeWindowEvent(event, input);
}

void writeUtf8(std::FILE* out, const uint8_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const Utf8Bytes& u = CP437_TEXT_UTF8[text[i]];
        std::fwrite(u.bytes, 1, u.length, out);
    }
}

}  // namespace

bool openWindow(TerminationHook onTermination, CrashHook onCrash) {
    terminationHook = onTermination;
    char error[300];
    if (!loadConsoleFont(DEFAULT_FONT_PATH, font, error, sizeof error)) {
        std::fprintf(stderr, "quire-window: %s (Debian's console-data package has it)\n", error);
        return false;
    }
    // Termination signals are ours: they keep the document before the end.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    installHandlers(onCrash);
    if (!openDisplay(font, error, sizeof error)) {
        std::fprintf(stderr, "quire-window: %s\n", error);
        return false;
    }
    SDL_StartTextInput();
    std::atexit(keepDocumentAtExit);
    return true;
}

// Due, the hook runs before a key that is already there is handed out.
void runHookWhenDue() {
    if (!idleHook || !clockRunning || SDL_GetTicks() - firstKeyAt < idleWaitMs) return;
    clockRunning = false;
    idleHook();
}

KeyEvent readKey() {
    WindowKeyPress press{};
    for (runHookWhenDue(); !nextWindowKey(input, press); runHookWhenDue()) {
        if (endingSignal != 0) endByTermination(endingSignal);
        if (input.closed) endByTermination(SIGHUP);
        if (input.fullScreenAsked) {
            input.fullScreenAsked = false;
            toggleFullScreen();
        }
        waitForEvents();
    }
    lastShift = press.shift;
    if (!clockRunning) {
        firstKeyAt = SDL_GetTicks();
        clockRunning = true;
    }
    return press.key;
}

// The waits are short (LONGEST_WAIT_MS), so the hook runs at most that late.
void setIdleHook(void (*hook)(), int idleMs) {
    idleHook = hook;
    idleWaitMs = idleMs > 0 ? static_cast<uint32_t>(idleMs) : 0;
    clockRunning = false;
}

ShiftState readShiftState() { return lastShift; }

bool isMonochrome() { return false; }

// The window stays as it is until the process ends, when it goes with the
// connection to the display; nothing is drawn in it any more.
void consoleFarewell(const uint8_t* text, size_t length) {
    endingOnPurpose = true;
    farewellGiven = true;
    writeUtf8(stdout, text, length);
    if (length > 0) farewellOpenLine = text[length - 1] != 0x0A;
    std::fflush(stdout);
}

void consoleExit(int status) {
    endingOnPurpose = true;
    if (farewellOpenLine) std::fputs("\n", stdout);
    std::fflush(stdout);
    if (exitNote) std::fputs(exitNote, stderr);
    std::exit(status);
}

void consoleExitNote(const char* line) { exitNote = line; }

const char* consoleProgramName() { return "quire-window"; }
