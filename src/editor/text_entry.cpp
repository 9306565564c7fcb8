// Text entry and line editing: typing in insert and overwrite mode,
// Backspace, Enter, Del, Ins, and the two line operations they need.
//
// Every change follows one pattern: locate the cursor's line, load it into the
// WorkingLine, change the WorkingLine, store it back, then move the cursor and
// repaint. A change that needs storage blocks first asks the pool whether they
// are there; when they are not, the ERROR banner is shown and the document,
// the position and the markers stay exactly as they were.
#include <algorithm>
#include <cstring>

#include "editor/editor.h"
#include "store/line_store.h"

namespace {

constexpr uint8_t KEY_BACKSPACE = 0x08;
constexpr uint8_t KEY_ENTER = 0x0D;
constexpr uint8_t KEY_ESC = 0x1B;

// Reports an exhausted pool and repaints over the banner. Returns whether
// `blocks` more blocks can be taken.
bool poolHas(unsigned blocks) {
    if (blocksAvailable() >= blocks) return true;
    showError();
    refreshText();
    return false;
}

// Stores the WorkingLine into `current` if the pool can hold it.
bool storeIfRoom() {
    if (!poolHas(blocksNeededToStore())) return false;
    storeWorkingLine();
    return true;
}

// Removes character `position` (1-based) of the WorkingLine.
void removeCharacter(unsigned position) {
    uint8_t* text = workingLine.text;
    std::memmove(text + position - 1, text + position, workingLine.length - position);
    --workingLine.length;
}

// Advances the cursor by one column after a typed character.
void advanceAfterTyping() {
    ++editor.column;
    drawStatus();
    if (editor.screenColumn == SCREEN_COLS) {
        ++editor.firstColumn;
    } else {
        ++editor.screenColumn;
        placeCursor();
    }
    refreshText();
}

void enterCharacter(uint8_t ch) {
    if (editor.column == MAX_COLUMN || !documentHolds(ch)) return;
    const unsigned column = editor.column;
    const unsigned length = workingLine.length;
    uint8_t* text = workingLine.text;
    if (column > length) {
        // At or beyond the end: the gap up to the cursor becomes spaces.
        std::fill(text + length, text + column - 1, uint8_t{' '});
        text[column - 1] = ch;
        workingLine.length = static_cast<uint8_t>(column);
    } else if (editor.insertMode) {
        if (length == MAX_LINE_LENGTH) return;
        std::memmove(text + column, text + column - 1, length - column + 1);
        text[column - 1] = ch;
        ++workingLine.length;
    } else {
        text[column - 1] = ch;
    }
    if (!storeIfRoom()) return;
    advanceAfterTyping();
}

void backspace() {
    if (editor.column == 1) return;
    const unsigned removed = editor.column - 1u;
    // Beyond the end of the line only the cursor moves.
    if (workingLine.length >= removed) {
        removeCharacter(removed);
        if (!storeIfRoom()) return;
    }
    cursorLeft();
}

void moveToNextRow() {
    if (editor.windowRow != WINDOW_ROWS) ++editor.windowRow;
    placeCursor();
}

// Splits the located, loaded line before character cut + 1. The head part
// goes into a new line linked in the old line's place, so that the old line,
// now holding the tail, moves one down. The caller has made sure the pool
// holds the new line and its head part.
void splitLine(unsigned cut) {
    uint8_t tail[MAX_LINE_LENGTH];
    const unsigned tailLength = workingLine.length - cut;
    std::memcpy(tail, workingLine.text + cut, tailLength);
    workingLine.length = static_cast<uint8_t>(cut);

    const BlockHandle added = linkEmptyLine(linePosition.previous);
    ++editor.lineCount;
    drawStatus();
    linePosition.current = added;
    storeWorkingLine();

    std::memcpy(workingLine.text, tail, tailLength);
    workingLine.length = static_cast<uint8_t>(tailLength);
    stepToNextLine();  // back to the old line, now the one after `added`
    storeWorkingLine();
}

void enterInOverwriteMode() {
    if (editor.lineNumber == editor.lineCount) {
        cursorHome();
        return;
    }
    editor.column = 1;
    ++editor.lineNumber;
    moveToNextRow();
    drawStatus();
    refreshText();
}

void enterInInsertMode(unsigned cut, bool atOrBeyondEnd) {
    ++editor.lineNumber;
    editor.column = 1;
    if (atOrBeyondEnd) {
        moveToNextRow();
        // Cannot fail: the pool was asked before anything changed.
        (void)insertLineAtCursor();
        refreshText();
        return;
    }
    splitLine(cut);
    markersForInsertedLine(editor.lineNumber);
    moveToNextRow();
    refreshText();
}

void pressEnter() {
    const unsigned cut = editor.column - 1u;
    const bool atOrBeyondEnd = workingLine.length <= cut;
    if (editor.insertMode) {
        const unsigned needed = atOrBeyondEnd ? 1 : 1 + continuationBlocksFor(cut);
        if (!poolHas(needed)) return;
    }
    editor.screenColumn = 1;
    editor.firstColumn = 1;
    if (editor.insertMode) {
        enterInInsertMode(cut, atOrBeyondEnd);
    } else {
        enterInOverwriteMode();
    }
}

}  // namespace

void typeCharacter(uint8_t ch) {
    locateLine(editor.lineNumber);
    loadWorkingLine();
    switch (ch) {
    case KEY_BACKSPACE: backspace(); break;
    case KEY_ENTER: pressEnter(); break;
    case KEY_ESC: break;
    default: enterCharacter(ch); break;
    }
}

// A pasted line longer than a line may be goes on on the next line, as a
// file's does when it is read, rather than losing its end.
void pasteCharacter(uint8_t ch) {
    const bool mode = editor.insertMode;
    editor.insertMode = true;
    locateLine(editor.lineNumber);
    loadWorkingLine();
    const bool full = workingLine.length == MAX_LINE_LENGTH || editor.column == MAX_COLUMN;
    const unsigned linesBefore = editor.lineCount;
    if (ch != KEY_ENTER && full) typeCharacter(KEY_ENTER);
    if (!full || editor.lineCount != linesBefore) typeCharacter(ch);
    editor.insertMode = mode;
}

void deleteKey() {
    locateLine(editor.lineNumber);
    loadWorkingLine();
    if (workingLine.length >= editor.column) {
        removeCharacter(editor.column);
        if (!storeIfRoom()) return;
        refreshText();
    } else if (editor.lineNumber + 1u < editor.lineCount) {
        // A join never takes the document's last line.
        joinNextLine();
    }
}

void toggleInsert() {
    editor.insertMode = !editor.insertMode;
    setModeIndicator(editor.insertMode);
    drawFrame();
}

bool insertLineAtCursor() {
    if (!poolHas(1)) return false;
    markersForInsertedLine(editor.lineNumber);
    locateLine(editor.lineNumber);
    (void)linkEmptyLine(linePosition.previous);
    ++editor.lineCount;
    drawStatus();
    refreshText();
    return true;
}

void joinNextLine() {
    const BlockHandle current = linePosition.current;
    const BlockHandle following = nextLineLink(current);

    // The joined text starts at the cursor when the cursor is beyond the end.
    uint8_t joined[MAX_LINE_LENGTH];
    const unsigned ownLength = std::max<unsigned>(workingLine.length, editor.column - 1u);
    std::memcpy(joined, workingLine.text, workingLine.length);
    std::fill(joined + workingLine.length, joined + ownLength, uint8_t{' '});

    linePosition.current = following;
    loadWorkingLine();
    if (workingLine.length != 0) {
        // Whatever does not fit into one line is cut off.
        const unsigned taken = std::min<unsigned>(workingLine.length, MAX_LINE_LENGTH - ownLength);
        std::memcpy(joined + ownLength, workingLine.text, taken);
        std::memcpy(workingLine.text, joined, ownLength + taken);
        workingLine.length = static_cast<uint8_t>(ownLength + taken);
        linePosition.current = current;
        if (!storeIfRoom()) return;
    }

    linePosition.current = current;
    stepToNextLine();
    removeLine();
    --editor.lineCount;
    markersForRemovedLine(editor.lineNumber);
    drawStatus();
    refreshText();
}

void markersForInsertedLine(unsigned k) {
    if (k < editor.blockBegin) {
        ++editor.blockBegin;
        ++editor.blockEnd;
    } else if (k < editor.blockEnd) {
        ++editor.blockEnd;
    }
}

void markersForRemovedLine(unsigned k) {
    if (k < editor.blockBegin) {
        --editor.blockBegin;
        // An end marker left on line 1 below a later begin (an empty block)
        // would otherwise drop to 0 and then wrap round, and the block
        // commands would walk past the bottom sentinel. Line 1 is as low as a
        // marker goes.
        if (editor.blockEnd > 1) --editor.blockEnd;
    } else if (k < editor.blockEnd) {
        --editor.blockEnd;
    }
}
