// Documents for the block command tests: built straight into the line store,
// read back line by line, and a cursor placed anywhere, so that each test
// starts from exactly the position it is about.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "blocks/blocks.h"
#include "editor/editor.h"
#include "store/line_store.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/editor_model.h"
#include "tests/support/key_script.h"

namespace block_test {

// `text` blank-padded to `width`, as a screen field or row start shows it.
inline std::string padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

// "L7": the text of the line that started as line 7.
inline std::string label(unsigned n) {
    std::string s = "L";
    s += std::to_string(n);
    return s;
}

inline std::vector<std::string> numberedLines(unsigned count) {
    std::vector<std::string> lines;
    for (unsigned i = 1; i <= count; ++i) lines.push_back(label(i));
    return lines;
}

// Puts the cursor on `line` in window row `row` and the markers at [begin,
// end), then repaints as the editor would have.
inline void placeAt(unsigned line, unsigned row, unsigned begin = 1, unsigned end = 1) {
    editor.lineNumber = static_cast<uint16_t>(line);
    editor.windowRow = static_cast<uint8_t>(row);
    editor.blockBegin = static_cast<uint16_t>(begin);
    editor.blockEnd = static_cast<uint16_t>(end);
    placeCursor();
    drawStatus();
    refreshText();
}

inline void press(uint8_t scan) {
    scriptKeys({shiftCtrl(scan)});
    dispatchScript();
}

// Paints a pattern over the window, the status line and the frame; a command
// that repaints anything of them overwrites it.
inline void scribble() {
    uint8_t z[SCREEN_COLS];
    std::memset(z, 'Z', sizeof z);
    for (int row : {0, 1, 5, 12, 22, 23}) writeRun(row, 0, Text{z, sizeof z}, 0x4F);
}
inline bool scribbleIntact() {
    for (int row : {0, 1, 5, 12, 22, 23})
        if (screen.cells[row][0].ch != 'Z' || screen.cells[row][0].attr != 0x4F) return false;
    return true;
}

struct Snapshot {
    EditorState state;
    std::vector<std::string> lines;
    unsigned available;
};
inline Snapshot snapshot() { return {editor, documentLines(), blocksAvailable()}; }

inline ::testing::AssertionResult storeConsistent() {
    const char* broken = checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd);
    if (broken == nullptr) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << broken;
}

// Document lines whose window rows are inverse across all 80 cells; a row of
// mixed attributes, or of any attribute but the two, shows as 0.
inline std::vector<unsigned> highlightedLines() {
    const unsigned top = editor.lineNumber - editor.windowRow + 1;
    std::vector<unsigned> lines;
    for (int row = 2; row <= 22; ++row) {
        const std::vector<uint8_t> attrs = rowAttributes(row);
        const bool inverse = std::all_of(attrs.begin(), attrs.end(), [](uint8_t a) { return a == ATTR_INVERSE; });
        const bool plain = std::all_of(attrs.begin(), attrs.end(), [](uint8_t a) { return a == ATTR_TEXT; });
        if (inverse) lines.push_back(top + static_cast<unsigned>(row) - 2);
        else if (!plain) lines.push_back(0);
    }
    return lines;
}

// Screen row of document line n when the window starts at line `top`.
inline int screenRowOf(unsigned n, unsigned top) { return static_cast<int>(n - top) + 2; }

}  // namespace block_test
