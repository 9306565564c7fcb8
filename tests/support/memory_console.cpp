#include <deque>

#include "host/dos.h"
#include "editor/editor.h"
#include "files/files.h"
#include "main_loop/main_loop.h"
#include "store/line_store.h"
#include "tests/support/key_script.h"

std::string farewellText;

namespace {
std::deque<ScriptedKey> script;
ShiftState lastShift = 0;
void (*idleHook)() = nullptr;

bool isPause(const ScriptedKey& k) {
    return k.key.scan == IDLE_PAUSE.key.scan && k.key.ch == IDLE_PAUSE.key.ch && k.shift == IDLE_PAUSE.shift;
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

void scriptKeys(std::initializer_list<ScriptedKey> keys) { script.insert(script.end(), keys); }
void scriptKeys(const std::vector<ScriptedKey>& keys) { script.insert(script.end(), keys.begin(), keys.end()); }
void scriptText(const std::string& text) {
    for (unsigned char c : text) script.push_back(typed(c));
}
void scriptPaste(const std::string& text) {
    for (unsigned char c : text) script.push_back(pasted(c));
}
void clearScript() {
    script.clear();
    lastShift = 0;
    idleHook = nullptr;
}
void startFreshEditor() {
    clearScript();
    resetScreen();
    setPoolLimitForTests(0);
    resetLineStore();
    resetDosForTests();
    lineEnds = LineEnds{};
    startEditor();
}

size_t scriptRemaining() { return script.size(); }

KeyEvent readKey() {
    runPauses();
    if (script.empty()) throw ScriptEnded{};
    ScriptedKey k = script.front();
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

void runScript() {
    try {
        runMainLoop();
    } catch (const ScriptEnded&) {
    }
}

void dispatchScript() {
    for (runPauses(); !script.empty(); runPauses()) {
        KeyEvent k = readKey();
        dispatchKey(k, readShiftState());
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
