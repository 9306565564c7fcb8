// The Shift-Ctrl line commands: insert and delete one line, set and hide the
// block markers, and move, copy, delete and print the marked block.
#include "blocks/blocks.h"

#include <iterator>

#include "editor/editor.h"
#include "files/files.h"
#include "store/line_store.h"

namespace {

bool blockEmpty() { return editor.blockEnd <= editor.blockBegin; }

// On a full pool the insertion refuses itself, banner and repaint included.
void insertOneLine() { (void)insertLineAtCursor(); }

// The document's last line is never deleted.
void deleteOneLine() {
    if (editor.lineNumber == editor.lineCount) return;
    markersForRemovedLine(editor.lineNumber);
    deleteLineAtCursor();
}

void setBlockBegin() {
    editor.blockBegin = editor.lineNumber;
    refreshText();
}

void setBlockEnd() {
    editor.blockEnd = editor.lineNumber;
    refreshText();
}

// Keeps blockBegin, so that a later Set Block End marks from the same line.
void hideBlock() {
    editor.blockEnd = editor.blockBegin;
    refreshText();
}

void moveBlock() {
    const unsigned n = editor.lineNumber, b = editor.blockBegin, e = editor.blockEnd;
    if (e <= b) return;
    const unsigned m = e - b;
    if (e < n) {
        // The block lies above the cursor and moves down to it: the lines
        // above the cursor shift up by m, and the cursor goes with the
        // block's first line to window row 2.
        editor.windowRow = 2;
        placeCursor();
        relinkBlockAtCursor();
        editor.lineNumber = static_cast<uint16_t>(n - m);
        editor.blockBegin = static_cast<uint16_t>(n - m);
        editor.blockEnd = static_cast<uint16_t>(n);
        refreshText();
        drawStatus();
    } else if (b > n) {
        // The block lies below the cursor and moves up to it: its first
        // line takes the cursor's line number and row.
        relinkBlockAtCursor();
        editor.blockBegin = static_cast<uint16_t>(n);
        editor.blockEnd = static_cast<uint16_t>(n + m);
        refreshText();
    }
    // Otherwise the cursor is inside the block or on the line after it,
    // where moving the block would leave the chain as it is or tear it.
}

// Makes `line` current and loads it; `previous` is left stale.
void loadLine(BlockHandle line) {
    linePosition.current = line;
    loadWorkingLine();
}

// Whether the pool can give the copies of the m lines from line b every
// block they need: a head block each, and the continuation blocks of its
// length. Asked before anything changes, so a copy is all or nothing.
bool poolHoldsCopies(unsigned b, unsigned m) {
    const unsigned available = blocksAvailable();
    unsigned needed = 0;
    locateLine(b);
    BlockHandle source = linePosition.current;
    for (unsigned i = 0; i < m; ++i) {
        if (i > 0) source = nextLineLink(source);
        loadLine(source);
        needed += 1 + continuationBlocksFor(workingLine.length);
        if (needed > available) return false;
    }
    return true;
}

void copyBlock() {
    const unsigned n = editor.lineNumber, b = editor.blockBegin, e = editor.blockEnd;
    if (e <= b || (b <= n && n < e)) return;
    const unsigned m = e - b;
    if (!poolHoldsCopies(b, m)) {
        showError();
        refreshText();
        return;
    }
    locateLine(n);
    BlockHandle above = linePosition.previous;
    locateLine(b);
    BlockHandle source = linePosition.current;
    // Each copy is linked in after the one before, so the last copy inherits
    // the link to the line that was current. Only the links of the block's
    // first m - 1 lines are followed: with the cursor on the line after the
    // block, the first copy goes in behind the block's last line and has
    // already changed that line's link.
    for (unsigned i = 0; i < m; ++i) {
        if (i > 0) source = nextLineLink(source);
        loadLine(source);
        above = linkEmptyLine(above);
        linePosition.current = above;
        storeWorkingLine();
    }
    editor.blockBegin = static_cast<uint16_t>(n);
    editor.blockEnd = static_cast<uint16_t>(n + m);
    editor.lineCount = static_cast<uint16_t>(editor.lineCount + m);
    refreshText();
    drawStatus();
}

// Removes m lines from line b on, walking the chain once. A line always
// follows them, since the block ends at or before the last line.
void removeLines(unsigned b, unsigned m) {
    locateLine(b);
    for (unsigned i = 0; i < m; ++i) {
        linePosition.current = nextLineLink(linePosition.previous);
        removeLine();
    }
}

// The cursor's line does not matter: the line after the block becomes the
// current line, in window row 2. The window is repainted once, not after
// every removed line, so that a long block costs one walk of the chain.
void deleteBlock() {
    const unsigned b = editor.blockBegin, e = editor.blockEnd;
    if (e <= b) return;
    const unsigned m = e - b;
    editor.windowRow = 2;
    placeCursor();
    editor.blockEnd = static_cast<uint16_t>(b);
    editor.lineNumber = static_cast<uint16_t>(b);
    removeLines(b, m);
    editor.lineCount = static_cast<uint16_t>(editor.lineCount - m);
    drawStatus();
    refreshText();
}

// printLines reports its own failures; the repaint takes down its banner.
void printBlock() {
    if (blockEmpty()) return;
    printLines(editor.blockBegin, editor.blockEnd - editor.blockBegin);
    refreshText();
}

struct BlockCommand {
    uint8_t scan;
    void (*run)();
};

constexpr BlockCommand BLOCK_COMMANDS[] = {
    {SCAN_LETTER_N, insertOneLine}, {SCAN_LETTER_Y, deleteOneLine}, {SCAN_LETTER_B, setBlockBegin},
    {SCAN_LETTER_K, setBlockEnd},   {SCAN_LETTER_H, hideBlock},     {SCAN_LETTER_M, moveBlock},
    {SCAN_LETTER_O, copyBlock},     {SCAN_LETTER_D, deleteBlock},   {SCAN_LETTER_P, printBlock},
};

// One command for each of the nine letters, none twice.
constexpr bool oneCommandPerLetter() {
    for (const BlockLetter& letter : BLOCK_LETTERS) {
        int commands = 0;
        for (const BlockCommand& command : BLOCK_COMMANDS) commands += command.scan == letter.scan;
        if (commands != 1) return false;
    }
    return true;
}
static_assert(std::size(BLOCK_COMMANDS) == std::size(BLOCK_LETTERS) && oneCommandPerLetter());

}  // namespace

void runBlockCommand(uint8_t scan) {
    for (const BlockCommand& command : BLOCK_COMMANDS)
        if (command.scan == scan) return command.run();
}

void deleteLineAtCursor() {
    locateLine(editor.lineNumber);
    if (editor.lineNumber == editor.lineCount) return;
    removeLine();
    editor.lineCount = static_cast<uint16_t>(editor.lineCount - 1);
    drawStatus();
    refreshText();
}

void relinkBlockAtCursor() {
    locateLine(editor.blockBegin);
    const BlockHandle first = linePosition.current, aboveBlock = linePosition.previous;
    locateLine(editor.blockEnd);
    const BlockHandle belowBlock = linePosition.current, last = linePosition.previous;
    locateLine(editor.lineNumber);
    const BlockHandle target = linePosition.current, aboveTarget = linePosition.previous;
    // All three positions come from the chain as it was; the three lines
    // written are distinct because the target lies outside the block.
    setNextLineLink(aboveBlock, belowBlock);
    setNextLineLink(last, target);
    setNextLineLink(aboveTarget, first);
}
