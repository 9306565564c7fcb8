// Helpers for tests of cursor movement and text entry: a document built
// straight into the store, a position set directly, keys fed through the
// main loop's dispatch.
#pragma once

#include <string>
#include <vector>

#include "tests/support/editor_fixture.h"
#include "tests/support/editor_model.h"

class EditingTest : public EditorTest {
protected:
    // Puts the cursor on `line` at `column`, the line in window row `row`,
    // with line column `first` in screen column 0, and repaints.
    static void placeAt(unsigned line, unsigned column, unsigned row = 2, unsigned first = 1) {
        editor.lineNumber = static_cast<uint16_t>(line);
        editor.column = static_cast<uint16_t>(column);
        editor.windowRow = static_cast<uint8_t>(row);
        editor.firstColumn = static_cast<uint16_t>(first);
        editor.screenColumn = static_cast<uint8_t>(column - first + 1);
        placeCursor();
        drawStatus();
        refreshText();
    }

    // Sets the mode as Ins would, indicator included.
    static void setInsertMode(bool on) {
        editor.insertMode = on;
        setModeIndicator(on);
        drawFrame();
    }

    // The editor as just started, with a fresh pool.
    void restart() { EditorTest::SetUp(); }

    static void press(std::initializer_list<ScriptedKey> keys) {
        scriptKeys(keys);
        dispatchScript();
    }
    static void type(const std::string& text) {
        scriptText(text);
        dispatchScript();
    }

    // Lines "line 1" … "line n".
    static std::vector<std::string> numberedLines(unsigned n) {
        std::vector<std::string> lines;
        for (unsigned i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
        return lines;
    }

    // `n` characters that differ from their neighbours, so that a shifted
    // view shows.
    static std::string ruler(unsigned n) {
        std::string s;
        for (unsigned i = 1; i <= n; ++i) s.push_back(static_cast<char>('!' + i % 90));
        return s;
    }

    // Writes a mark on the screen that only a repaint of the window removes.
    static void scribble() { writeRun(12, 0, textOf(SCRIBBLE), 0x4F); }
    static bool scribbleStillThere() { return rowText(12, 0, 3) == "###" && screen.cells[12][0].attr == 0x4F; }

    // Checks the position fields at once, with their names on failure.
    static void expectPosition(unsigned line, unsigned column, unsigned row, unsigned screenColumn,
                               unsigned first) {
        EXPECT_EQ(editor.lineNumber, line);
        EXPECT_EQ(editor.column, column);
        EXPECT_EQ(editor.windowRow, row);
        EXPECT_EQ(editor.screenColumn, screenColumn);
        EXPECT_EQ(editor.firstColumn, first);
        EXPECT_EQ(screen.cursorRow, row + 1);
        EXPECT_EQ(screen.cursorColumn, screenColumn - 1);
    }

private:
    static constexpr uint8_t SCRIBBLE[] = {'#', '#', '#'};
};
