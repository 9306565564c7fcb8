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

// The cursor to column 1 of the next line, as a line break moves it.
void toStartOfNextLine() {
    ++editor.lineNumber;
    editor.column = 1;
    editor.screenColumn = 1;
    editor.firstColumn = 1;
    moveToNextRow();
    drawStatus();
}

void enterInOverwriteMode() {
    if (editor.lineNumber == editor.lineCount) {
        cursorHome();
        return;
    }
    toStartOfNextLine();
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

// A paste splits the cursor's line once: the pasted text goes between the
// part before the cursor and the tail after it, and the tail follows the
// last pasted character. While the tail fits on the line being pasted into
// it rides along at the cursor; once it does not, it waits on the line below
// (`apart`) until a pasted line break or a line of its own takes it up
// again. Either way the document is, after every key, what pasting the text
// so far would give, so that nothing depends on where a paste ends.
struct PasteTail {
    bool apart;
    uint64_t at;  // the store's change count when the tail was last placed
};
PasteTail pasteTail{};

// True while the tail of the paste in progress waits on the next line: no
// key but the paste's own has changed the document since.
bool pasteTailApart() {
    return pasteTail.apart && pasteTail.at == lineStoreChanges() && editor.lineNumber < editor.lineCount;
}

void placePasteTail(bool apart) { pasteTail = {apart, lineStoreChanges()}; }

// The located, loaded line has its tail (from the cursor on) riding along.
void pasteIntoLine(uint8_t ch) {
    if (ch == KEY_ENTER) {
        pressEnter();
        return;
    }
    if (editor.column == MAX_COLUMN) {
        // The pasted line goes on on the next line, as a file's does.
        const unsigned linesBefore = editor.lineCount;
        pressEnter();
        if (editor.lineCount != linesBefore) typeCharacter(ch);
        return;
    }
    if (workingLine.length == MAX_LINE_LENGTH && editor.column <= workingLine.length) {
        // The tail no longer fits behind the pasted text: it goes to a line
        // of its own, and the character goes where it was.
        const unsigned cut = editor.column - 1u;
        if (!poolHas(1 + continuationBlocksFor(cut + 1))) return;
        splitLine(cut);
        markersForInsertedLine(editor.lineNumber + 1u);
        locateLine(editor.lineNumber);
        loadWorkingLine();
        enterCharacter(ch);
        placePasteTail(true);
        return;
    }
    typeCharacter(ch);
}

// The cursor is at the end of its line, the tail waits on the next one.
void pasteBeforeTail(uint8_t ch) {
    if (ch == KEY_ENTER) {
        // The line break the tail already stands behind.
        toStartOfNextLine();
        refreshText();
        endPaste();
        return;
    }
    if (editor.column < MAX_COLUMN) {
        typeCharacter(ch);
        placePasteTail(true);
        return;
    }
    // The line is full: the text goes on in front of the tail if it has room.
    stepToNextLine();
    const unsigned tailLength = lineLength(linePosition.current);
    if (tailLength < MAX_LINE_LENGTH) {
        if (!poolHas(continuationBlocksFor(tailLength + 1) - continuationBlocksFor(tailLength))) return;
        toStartOfNextLine();
        typeCharacter(ch);
        endPaste();
        return;
    }
    // The tail is full too: the text goes on on a line between them.
    locateLine(editor.lineNumber);
    loadWorkingLine();
    const unsigned linesBefore = editor.lineCount;
    pressEnter();
    if (editor.lineCount == linesBefore) return;
    typeCharacter(ch);
    placePasteTail(true);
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

void pasteCharacter(uint8_t ch) {
    if (ch == KEY_BACKSPACE || ch == KEY_ESC) return;  // a paste holds text and line breaks only
    const bool mode = editor.insertMode;
    editor.insertMode = true;
    locateLine(editor.lineNumber);
    loadWorkingLine();
    if (pasteTailApart())
        pasteBeforeTail(ch);
    else
        pasteIntoLine(ch);
    editor.insertMode = mode;
}

void endPaste() { pasteTail.apart = false; }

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

// What does not fit into the 255 characters of one line stays behind as the
// next line, so that a join never loses a character; a join of which
// nothing fits changes nothing.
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
    const unsigned nextLength = workingLine.length;
    const unsigned taken = std::min<unsigned>(nextLength, MAX_LINE_LENGTH - ownLength);
    if (nextLength != 0 && taken == 0) return;
    uint8_t rest[MAX_LINE_LENGTH];
    const unsigned restLength = nextLength - taken;
    std::memcpy(rest, workingLine.text + taken, restLength);
    if (nextLength != 0) {
        std::memcpy(joined + ownLength, workingLine.text, taken);
        std::memcpy(workingLine.text, joined, ownLength + taken);
        workingLine.length = static_cast<uint8_t>(ownLength + taken);
        linePosition.current = current;
        if (!storeIfRoom()) return;
    }

    linePosition.current = current;
    stepToNextLine();
    if (restLength != 0) {
        // Shrinks: takes no block.
        std::memcpy(workingLine.text, rest, restLength);
        workingLine.length = static_cast<uint8_t>(restLength);
        storeWorkingLine();
        refreshText();
        return;
    }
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
