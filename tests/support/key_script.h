// The test key source: a scripted queue of key presses with their shift
// flags. When the queue runs dry, readKey() throws ScriptEnded out of the
// editor code back to the test; consoleExit() throws ProcessExited.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"

struct ScriptedKey {
    KeyEvent key;
    ShiftState shift;
};

struct ScriptEnded {};
// Thrown by runScript() and dispatchScript() when a key leaves the line store
// broken; the test fails with what was broken, and after which key.
struct StoreBroken : std::logic_error {
    using std::logic_error::logic_error;
};
struct ProcessExited {
    int status;
};

// A character key (scan code as a PC would give it does not matter to the
// editor for characters, so it is 0 unless given).
constexpr ScriptedKey typed(uint8_t ch, uint8_t scan = 0) { return {{scan, ch}, 0}; }
constexpr ScriptedKey extended(uint8_t scan, ShiftState shift = 0) { return {{scan, 0}, shift}; }
constexpr ScriptedKey shiftCtrl(uint8_t scan, uint8_t ch = 0) {
    return {{scan, ch}, static_cast<ShiftState>(SHIFT_CTRL | SHIFT_LEFT)};
}
// A key of pasted text, as the terminal marks it; '\n' is Enter. `start`:
// the first key of a paste.
constexpr ScriptedKey pasted(uint8_t ch, bool start = false) {
    return ch == '\n' ? ScriptedKey{{SCAN_ENTER, 0x0D, true, start}, 0} : ScriptedKey{{0, ch, true, start}, 0};
}
inline constexpr ScriptedKey ENTER_KEY{{SCAN_ENTER, 0x0D}, 0};
inline constexpr ScriptedKey BACKSPACE_KEY{{SCAN_BACKSPACE, 0x08}, 0};
inline constexpr ScriptedKey ESC_KEY{{SCAN_ESC, 0x1B}, 0};
// Not a key: a pause longer than the idle time, in which readKey() runs the
// idle hook (setIdleHook) before it takes the next scripted key.
inline constexpr ScriptedKey IDLE_PAUSE{{0xFF, 0xFF}, 0xFF};

void scriptKeys(std::initializer_list<ScriptedKey> keys);
void scriptKeys(const std::vector<ScriptedKey>& keys);
void scriptText(const std::string& text);  // one typed key per byte
void scriptPaste(const std::string& text);  // one paste: a pasted key per byte
// Runs `action` when the editor next asks for a key, before it gets the key
// scripted after it: the world changing while the editor waits (a file
// removed while a dialog shows its list).
void scriptAction(std::function<void()> action);
void clearScript();
// A clean screen, line store, host services and key script, then the
// start-up sequence: every test, fuzz input and benchmark run starts here.
void startFreshEditor();
// Keys still scripted (actions not counted).
size_t scriptRemaining();

// Runs the main loop's turns until the script is used up, checking the line
// store's invariants after every key (StoreBroken).
void runScript();
// Feeds every scripted key through dispatchKey(), checking the store after
// each; the same as runScript() for keys that open no dialog, while a dialog
// that finds the script dry ends the test with ScriptEnded.
void dispatchScript();

// What consoleFarewell() was given last, and consoleExitNote().
extern std::string farewellText;
extern std::string exitNote;

// Screen helpers: row text as code page 437 bytes, and one attribute per cell.
std::string rowText(int row);
std::string rowText(int row, int col, int count);
std::vector<uint8_t> rowAttributes(int row);
