// Start-up, the editing position, the key loop and the text window.
#include <array>
#include <cstring>

#include "blocks/blocks.h"
#include "editor/editor.h"
#include "files/files.h"
#include "store/line_store.h"

EditorState editor;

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
constexpr uint8_t BLANK = ' ';

void saveKey() {
    // A failed save has already shown the ERROR banner; the repaint clears it.
    (void)saveDocument(pathText);
    refreshText();
}

struct KeyCommand {
    uint8_t scan;
    void (*run)();
};

// Extended keys by scan code; any other extended key does nothing and paints
// nothing.
constexpr KeyCommand EXTENDED_KEYS[] = {
    {SCAN_F2, saveKey},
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

bool marked(unsigned line) { return editor.blockBegin <= line && line < editor.blockEnd; }

// Paints the WorkingLine on `row`, showing line columns from `first`.
void paintRow(int row, unsigned first, uint8_t attr) {
    std::array<uint8_t, SCREEN_COLS> cells;
    cells.fill(BLANK);
    unsigned length = workingLine.length;
    if (first == 0) first = 1;  // columns count from 1
    if (length >= first) {
        unsigned shown = length - first + 1;
        if (shown > SCREEN_COLS) shown = SCREEN_COLS;
        std::memcpy(cells.data(), workingLine.text + (first - 1), shown);
    }
    writeRun(row, 0, textOf(cells), attr);
}

}  // namespace

void startEditor() {
    resetLineStore();
    (void)isMonochrome();  // the host has one kind of display
    clearArea(WINDOW_TOP_ROW, 0, WINDOW_BOTTOM_ROW, SCREEN_COLS - 1, ATTR_TEXT);
    editor = START_STATE;
    setModeIndicator(editor.insertMode);
    linkEmptyLine(topSentinel());
    std::memset(fileName.name, 0, sizeof fileName.name);
    std::memcpy(fileName.name, DEFAULT_FILE_NAME, sizeof DEFAULT_FILE_NAME);
    buildPath();
    drawFrame();
    drawStatus();
    drawNameLine();
    placeCursor();
    paintWindow(0, 1);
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
    // Checked first: a Shift-Ctrl key never types, moves or opens anything.
    if (isShiftCtrl(shift))
        runBlockCommand(key.scan);
    else if (isExtended(key))
        runExtendedKey(key.scan);
    else
        typeCharacter(key.ch);
}

void refreshText() {
    paintWindow(editor.lineNumber - editor.windowRow + 1u, editor.firstColumn);
    drawFrame();
}

// The first row is located once and the rest follow the next-line links:
// the same rows, and the same located position and WorkingLine at the end,
// as locating every row from the top, at a cost that does not grow with the
// document.
void paintWindow(unsigned top, unsigned first) {
    unsigned bottom = editor.lineCount + 1u;  // the bottom sentinel's number
    int rows = top > bottom ? 0 : static_cast<int>(bottom - top + 1);
    if (rows > WINDOW_ROWS) rows = WINDOW_ROWS;
    for (int i = 0; i < rows; ++i) {
        unsigned line = top + static_cast<unsigned>(i);
        if (i == 0) {
            locateLine(line);
        } else {
            linePosition.previous = linePosition.current;
            linePosition.current = nextLineLink(linePosition.current);
        }
        loadWorkingLine();
        paintRow(WINDOW_TOP_ROW + i, first, marked(line) ? ATTR_INVERSE : ATTR_TEXT);
    }
    if (rows < WINDOW_ROWS) clearArea(WINDOW_TOP_ROW + rows, 0, WINDOW_BOTTOM_ROW, SCREEN_COLS - 1, ATTR_TEXT);
}

void placeCursor() { setCursor(editor.windowRow + 1, editor.screenColumn - 1); }

void newDocument() {
    clearDocument();
    editor.lineCount = 1;
    editor.column = 1;
    editor.lineNumber = 1;
    editor.screenColumn = 1;
    editor.windowRow = 2;
    placeCursor();
    editor.firstColumn = 1;
    editor.blockBegin = editor.blockEnd = 1;
    drawStatus();
}
