#include <algorithm>
#include <deque>
#include <functional>

#include "host/dos.h"
#include "editor/editor.h"
#include "files/files.h"
#include "main_loop/main_loop.h"
#include "store/line_store.h"
#include "tests/support/key_script.h"

std::string farewellText;
std::string exitNote;

namespace {
// A key, or (with `action` set) something to do before the next key is read.
struct ScriptStep {
    ScriptedKey key;
    std::function<void()> action;
};
std::deque<ScriptStep> script;
ShiftState lastShift = 0;
unsigned keysDispatched = 0;  // since the script was last cleared
void (*idleHook)() = nullptr;

bool isPause(const ScriptStep& s) {
    const ScriptedKey& k = s.key;
    return !s.action && k.key.scan == IDLE_PAUSE.key.scan && k.key.ch == IDLE_PAUSE.key.ch &&
           k.shift == IDLE_PAUSE.shift;
}

// Pauses in a row are one long pause: the hook runs once for them.
void runPauses() {
    bool paused = false;
    while (!script.empty() && isPause(script.front())) {
        script.pop_front();
        paused = true;
    }
    if (paused && idleHook) idleHook();
}
}  // namespace

void scriptKeys(std::initializer_list<ScriptedKey> keys) {
    for (const ScriptedKey& k : keys) script.push_back({k, {}});
}
void scriptKeys(const std::vector<ScriptedKey>& keys) {
    for (const ScriptedKey& k : keys) script.push_back({k, {}});
}
void scriptText(const std::string& text) {
    for (unsigned char c : text) script.push_back({typed(c), {}});
}
void scriptPaste(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        script.push_back({pasted(static_cast<uint8_t>(text[i]), i == 0), {}});
}
void scriptAction(std::function<void()> action) { script.push_back({{}, std::move(action)}); }
void clearScript() {
    script.clear();
    lastShift = 0;
    keysDispatched = 0;
    idleHook = nullptr;
    exitNote.clear();
}
void startFreshEditor() {
    clearScript();
    resetScreen();
    setPoolLimitForTests(0);
    resetLineStore();
    resetDosForTests();
    runFormat = DocumentFormat{};
    startEditor();
}

size_t scriptRemaining() {
    return static_cast<size_t>(std::count_if(script.begin(), script.end(), [](const ScriptStep& s) { return !s.action; }));
}

KeyEvent readKey() {
    while (!script.empty() && (script.front().action || isPause(script.front()))) {
        if (!script.front().action) {
            runPauses();
            continue;
        }
        std::function<void()> action = std::move(script.front().action);
        script.pop_front();
        action();
    }
    if (script.empty()) throw ScriptEnded{};
    ScriptedKey k = script.front().key;
    script.pop_front();
    lastShift = k.shift;
    return k.key;
}

ShiftState readShiftState() { return lastShift; }
// The time does not matter here: the script says where the pauses are.
void setIdleHook(void (*hook)(), int) { idleHook = hook; }
bool isMonochrome() { return false; }

void consoleFarewell(const uint8_t* text, size_t length) {
    farewellText.assign(reinterpret_cast<const char*>(text), length);
}

void consoleExit(int status) { throw ProcessExited{status}; }

void consoleExitNote(const char* line) { exitNote = line ? line : ""; }

const char* consoleProgramName() { return "quire"; }

namespace {

// Once a key's command has returned, whatever it did, the store holds the
// document whole: every block in a line or free, the markers in range.
void dispatchCheckingTheStore(KeyEvent key, ShiftState shift) {
    dispatchKey(key, shift);
    ++keysDispatched;
    if (const char* broken = checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd))
        throw StoreBroken("after scripted key " + std::to_string(keysDispatched) + " (scan " +
                          std::to_string(key.scan) + ", character " + std::to_string(key.ch) + "): " + broken);
}

}  // namespace

// The main loop's turns, one key at a time, so that the store can be checked
// between them; a key that opens a dialog reads the dialog's keys itself.
void runScript() {
    try {
        for (;;) {
            KeyEvent k = readKey();
            dispatchCheckingTheStore(k, readShiftState());
        }
    } catch (const ScriptEnded&) {
    }
}

void dispatchScript() {
    for (runPauses(); !script.empty(); runPauses()) {
        KeyEvent k = readKey();
        dispatchCheckingTheStore(k, readShiftState());
    }
}

std::string rowText(int row, int col, int count) {
    std::string s;
    for (int c = col; c < col + count && c < SCREEN_COLS; ++c) s.push_back(static_cast<char>(screen.cells[row][c].ch));
    return s;
}
std::string rowText(int row) { return rowText(row, 0, SCREEN_COLS); }
std::vector<uint8_t> rowAttributes(int row) {
    std::vector<uint8_t> a;
    for (int c = 0; c < SCREEN_COLS; ++c) a.push_back(screen.cells[row][c].attr);
    return a;
}
