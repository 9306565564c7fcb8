// Start-up and the key loop: the one place that knows which part owns which
// key.
#include "main_loop/main_loop.h"

#include <cstring>

#include "blocks/blocks.h"
#include "editor/editor.h"
#include "files/files.h"
#include "main_loop/undo_steps.h"
#include "menus/menus.h"
#include "store/line_store.h"

namespace {

constexpr EditorState START_STATE{
    .lineNumber = 1,
    .column = 1,
    .lineCount = 1,
    .windowRow = 2,
    .screenColumn = 1,
    .firstColumn = 1,
    .insertMode = false,
    .blockBegin = 1,
    .blockEnd = 1,
};

constexpr uint8_t DEFAULT_FILE_NAME[] = "NONAME.DOC";
static_assert(sizeof DEFAULT_FILE_NAME <= sizeof(FileName::name));

constexpr int WINDOW_TOP_ROW = 2;
constexpr int WINDOW_BOTTOM_ROW = WINDOW_TOP_ROW + WINDOW_ROWS - 1;

void helpKey() {
    showHelp();
    refreshText();
}

void saveKey() {
    // A failed save has already shown the ERROR banner; the repaint clears it.
    (void)saveToCurrentPath();
    refreshText();
}

// The dialog leaves its box on the screen, and a load changes the document,
// the position and the name line.
void loadKey() {
    runLoadDialog();
    refreshText();
    drawStatus();
    placeCursor();
}

struct KeyCommand {
    uint8_t scan;
    void (*run)();
};

// Extended keys by scan code; any other extended key does nothing and paints
// nothing.
constexpr KeyCommand EXTENDED_KEYS[] = {
    {SCAN_F1, helpKey},
    {SCAN_F2, saveKey},
    {SCAN_F3, loadKey},
    {SCAN_F10, runMenus},
    {SCAN_HOME, cursorHome},
    {SCAN_UP, cursorUp},
    {SCAN_PGUP, pageUp},
    {SCAN_LEFT, cursorLeft},
    {SCAN_RIGHT, cursorRight},
    {SCAN_END, cursorEnd},
    {SCAN_DOWN, cursorDown},
    {SCAN_PGDN, pageDown},
    {SCAN_INS, toggleInsert},
    {SCAN_DEL, deleteKey},
    {SCAN_CTRL_PGDN, documentBottom},
    {SCAN_CTRL_PGUP, documentTop},
};

constexpr bool scanCodesUnique() {
    for (const KeyCommand& a : EXTENDED_KEYS)
        for (const KeyCommand& b : EXTENDED_KEYS)
            if (&a != &b && a.scan == b.scan) return false;
    return true;
}
static_assert(scanCodesUnique(), "an extended key has two commands");

bool isShiftCtrl(ShiftState shift) { return (shift & (SHIFT_CTRL | SHIFT_LEFT | SHIFT_RIGHT)) > SHIFT_CTRL; }
bool isExtended(KeyEvent key) { return key.ch == 0x00 || key.ch == 0xE0; }

void runExtendedKey(uint8_t scan) {
    for (const KeyCommand& k : EXTENDED_KEYS)
        if (k.scan == scan) {
            k.run();
            return;
        }
}

// Alt-Backspace, with or without Shift: the PC gives scan code 0x0E and
// character code 0x00 for no other key.
bool isUndoOrRedo(KeyEvent key) { return key.ch == 0x00 && key.scan == SCAN_BACKSPACE; }

StepKind kindOfCharacter(uint8_t ch) {
    switch (ch) {
    case 0x08: return StepKind::Backspace;
    case 0x0D:
    case 0x1B: return StepKind::Other;
    default: return StepKind::Typing;
    }
}

}  // namespace

void startEditor() {
    resetLineStore();
    (void)isMonochrome();  // the host has one kind of display
    clearArea(WINDOW_TOP_ROW, 0, WINDOW_BOTTOM_ROW, SCREEN_COLS - 1, ATTR_TEXT);
    editor = START_STATE;
    startMenus();
    setModeIndicator(editor.insertMode);
    linkEmptyLine(topSentinel());
    documentFormat = runFormat;
    std::memset(fileName.name, 0, sizeof fileName.name);
    std::memcpy(fileName.name, DEFAULT_FILE_NAME, sizeof DEFAULT_FILE_NAME);
    buildPath();
    drawFrame();
    drawStatus();
    drawNameLine();
    placeCursor();
    paintWindow(0, 1);
    markDocumentUnmodified();
}

void start() {
    startEditor();
    runMainLoop();
}

void runMainLoop() {
    for (;;) {
        KeyEvent key = readKey();
        dispatchKey(key, readShiftState());
    }
}

void dispatchKey(KeyEvent key, ShiftState shift) {
    // Pasted text only ever types; the decoder has dropped all but text,
    // Enter and Tab from it.
    if (key.pasted) {
        if (key.pasteStart) endStepRun();
        if (isExtended(key)) return;
        beginKeyStep(StepKind::Paste);
        pasteCharacter(key.ch);
        endKeyStep();
        return;
    }
    endPaste();
    // A Shift-Ctrl key never types, moves or opens anything.
    if (isShiftCtrl(shift)) {
        beginKeyStep(StepKind::Other);
        runBlockCommand(key.scan);
    } else if (isExtended(key) && isUndoOrRedo(key)) {
        if (shift & (SHIFT_LEFT | SHIFT_RIGHT))
            redoNextStep();
        else
            undoLastStep();
        return;
    } else if (isExtended(key)) {
        beginKeyStep(key.scan == SCAN_DEL ? StepKind::Delete : StepKind::Other);
        runExtendedKey(key.scan);
    } else {
        beginKeyStep(kindOfCharacter(key.ch));
        typeCharacter(key.ch);
    }
    endKeyStep();
}

