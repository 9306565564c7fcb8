/*
 * Checks the bytes the renderer sends to a terminal, both as exact strings and by feeding them to
 * an emulated terminal and comparing what it shows with the grid. RendererState remembers what was
 * sent before, so a typical test draws a first full frame, changes a few cells or the cursor, and
 * looks at the second frame, which holds only the difference. A terminal that is to match the grid
 * therefore has to be fed the frames in order from a full one. Other tests cover the colour codes,
 * the glyphs for control bytes, the small-window notice and long random runs.
 */
#include "console/terminal/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "tests/console/terminal/vterm_display.h"

namespace {

// Drops the two bytes ESC [ in front and the closing m, three in all, so "\x1b[0;37;40m" gives
// "0;37;40" and the tables below can list bare parameters.
std::string sgrParams(uint8_t attr, bool trueColour) {
    std::string s;
    appendAttributeSgr(s, attr, trueColour);
    return s.substr(2, s.size() - 3);
}

using Terminal = VtermDisplay;

// Every cell is a space in light grey on black. The cursor rests at row 3, column 0, which is why
// many expected frames end in "\x1b[4H": terminal rows count from 1, and a column of 1 may be left
// out.
Screen blankScreen() {
    Screen s{};
    for (auto& row : s.cells)
        for (auto& cell : row) cell = {' ', 0x07};
    s.cursorRow = 3;
    s.cursorColumn = 0;
    s.cursorStart = CURSOR_SHOWN_START;
    s.cursorEnd = CURSOR_SHOWN_END;
    return s;
}

// Each call starts with an empty string, so the result is this frame alone and "" means that
// nothing needed sending. The state is carried forward, so even a call whose result is ignored
// changes what the next one sends.
std::string frame(RendererState& state, const Screen& grid, int rows = 25, int cols = 80) {
    std::string out;
    renderFrame(state, grid, rows, cols, out);
    return out;
}

TEST(Renderer, OneChangedCellSendsOnlyThatCellAndTheCursor) {
    RendererState state;
    initRenderer(state, false);
    Screen grid = blankScreen();
    frame(state, grid);
    grid.cells[5][10] = {'A', 0x1E};
    // Cell [5][10] is row 6, column 11 for the terminal. Attribute 0x1E is foreground 14, sent as
    // 93, on background 1, sent as 44. The last move returns the cursor to its place in the grid.
    EXPECT_EQ(frame(state, grid), "\x1b[6;11H\x1b[93;44mA\x1b[4H")
        << "no brackets and no hidden cursor for one row; only the colours that change";
    EXPECT_EQ(frame(state, grid), "") << "nothing changed, nothing sent";
}

TEST(Renderer, NearbyChangesInARowAreJoinedByRewritingTheGap) {
    RendererState state;
    initRenderer(state, false);
    Screen grid = blankScreen();
    grid.cursorStart = CURSOR_HIDDEN_START;
    grid.cursorEnd = CURSOR_HIDDEN_END;
    frame(state, grid);
    grid.cells[0][2] = {'a', 0x07};
    grid.cells[0][5] = {'b', 0x07};
    grid.cells[0][40] = {'c', 0x07};
    // The two blanks between columns 2 and 5 are sent again, since 2 bytes are fewer than any
    // escape sequence for the move. The gap up to column 40 is long enough for "\x1b[41G" to win.
    // The cursor is put back in its place even while hidden.
    EXPECT_EQ(frame(state, grid), "\x1b[1;3Ha  b\x1b[41Gc\x1b[4H");
}

// A frame of one or two rows (a typed character and the column number) is
// sent as it is; a larger one is bracketed, the visible cursor hidden while
// it is drawn and shown again at its end.
TEST(Renderer, OnlyFramesOfMoreThanTwoRowsAreBracketedWithTheCursorHidden) {
    struct Case {
        int rows;
        bool cursorShown;
        bool bracketed;
        bool hidden;
    };
    const Case cases[] = {
        {1, true, false, false}, {2, true, false, false}, {3, true, true, true},
        {21, true, true, true},  {3, false, true, false}, {2, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + (c.cursorShown ? " rows, cursor shown" : " rows, cursor hidden"));
        RendererState state;
        initRenderer(state, false);
        Screen grid = blankScreen();
        if (!c.cursorShown) {
            grid.cursorStart = CURSOR_HIDDEN_START;
            grid.cursorEnd = CURSOR_HIDDEN_END;
        }
        Terminal term(25, 80);
        // The terminal needs the full first frame too; the second one holds only differences and
        // would leave the rest of the screen unset.
        term.feed(frame(state, grid));
        // One cell in each row, a column further right each time. With 21 rows this runs from
        // [2][5] to [22][25], still inside the grid.
        for (int r = 0; r < c.rows; ++r) grid.cells[2 + r][5 + r] = {'x', 0x70};
        grid.cursorColumn = 6;
        std::string out = frame(state, grid);
        EXPECT_EQ(out.rfind("\x1b[?2026h", 0) == 0, c.bracketed) << out;
        // The closing sequence is 8 bytes long, so finding it first at size - 8 means it stands
        // once, at the very end.
        EXPECT_EQ(out.find("\x1b[?2026l") == out.size() - 8, c.bracketed) << out;
        // The case of 3 rows with a hidden cursor is bracketed but sends no hide, because the
        // cursor is already off.
        EXPECT_EQ(out.find("\x1b[?25l") != std::string::npos, c.hidden) << out;
        term.feed(out);
        expectShows(term, grid, false);
    }
}

// From one attribute to the next only what differs is named, or all of it
// after a reset when that is shorter.
TEST(Renderer, ColourChangesNameOnlyWhatDiffers) {
    struct Case {
        uint8_t from, to;
        const char* ansi;
        const char* rgb;
    };
    // In the last case naming the differences would take "25;30;47", one byte more than "0;30;47",
    // so the reset wins. From 0x87 to 0x07 only the blink bit changes, and "25" is shorter than a
    // reset followed by both colours.
    const Case cases[] = {
        {0x07, 0x0F, "\x1b[97m", "\x1b[38;2;255;255;255m"},
        {0x07, 0x17, "\x1b[44m", "\x1b[48;2;0;0;170m"},
        {0x07, 0x70, "\x1b[30;47m", "\x1b[38;2;0;0;0;48;2;170;170;170m"},
        {0x07, 0x87, "\x1b[5m", "\x1b[5m"},
        {0x87, 0x07, "\x1b[25m", "\x1b[25m"},
        {0x8F, 0x70, "\x1b[0;30;47m", "\x1b[0;38;2;0;0;0;48;2;170;170;170m"},
    };
    for (bool trueColour : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
            RendererState state;
            initRenderer(state, trueColour);
            Screen grid = blankScreen();
            Terminal term(25, 80);
            term.feed(frame(state, grid));
            // The two cells are neighbours, so no cursor movement comes between x and y and the
            // bytes between them are the colour change alone.
            grid.cells[5][10] = {'x', c.from};
            grid.cells[5][11] = {'y', c.to};
            std::string out = frame(state, grid);
            EXPECT_NE(out.find(std::string("x") + (trueColour ? c.rgb : c.ansi) + "y"), std::string::npos) << out;
            term.feed(out);
            expectShows(term, grid, trueColour);
        }
}

// The cursor goes where the next cell is by the shortest way; after the
// last column a terminal may hold it there, so only absolute columns count.
TEST(Renderer, MovementsTakeTheirShortestSafeForm) {
    struct Case {
        int fromRow, fromCol;  // the cursor of the frame before
        int row, col;          // the one changed cell
        const char* move;      // the bytes before its glyph
    };
    // The forms follow from their byte counts. Two columns right is 2 blanks, against 4 bytes for
    // "\x1b[2C"; this works because the cells passed over are blanks in the current colour. Five
    // columns left is "\x1b[5D" with 4 bytes, against 5 for "\x1b[36G". The start of the next row
    // is just CR LF.
    const Case cases[] = {
        {3, 10, 3, 0, "\r"},          {3, 10, 3, 9, "\b"},       {3, 10, 3, 12, "  "},
        {3, 10, 3, 40, "\x1b[41G"},   {3, 40, 3, 35, "\x1b[5D"},  {3, 10, 7, 10, "\x1b[8d"},
        {3, 10, 2, 10, "\x1b[A"},     {3, 10, 4, 0, "\r\n"},     {3, 10, 20, 40, "\x1b[21;41H"},
        {3, 10, 0, 0, "\x1b[H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        RendererState state;
        initRenderer(state, false);
        Screen grid = blankScreen();
        // The first frame ends by placing the cursor here, so this is where the second frame's
        // movement starts from.
        grid.cursorRow = static_cast<uint8_t>(c.fromRow);
        grid.cursorColumn = static_cast<uint8_t>(c.fromCol);
        Terminal term(25, 80);
        term.feed(frame(state, grid));
        grid.cells[c.row][c.col] = {'x', 0x07};
        std::string out = frame(state, grid);
        // The changed cell keeps attribute 0x07, the colour already in force, so no colour code
        // gets between the movement and the x.
        EXPECT_EQ(out.rfind(std::string(c.move) + "x", 0), 0u) << out;
        term.feed(out);
        expectShows(term, grid, false);
    }

    // Written to the last column, then back one: not BS or CUB, which a
    // terminal holding the cursor on the last column would take from there.
    RendererState state;
    initRenderer(state, false);
    Screen grid = blankScreen();
    Terminal term(25, 80);
    term.feed(frame(state, grid));
    grid.cells[3][79] = {'x', 0x07};
    grid.cursorColumn = 78;
    std::string out = frame(state, grid);
    // Column 79 is the last, sent as 80, and the cursor then belongs in column 78, sent as 79. The
    // absolute form costs 5 bytes where a backspace would cost one.
    EXPECT_EQ(out, "\x1b[80Gx\x1b[79G");
    term.feed(out);
    expectShows(term, grid, false);
}

TEST(Renderer, FirstFrameClearsAndDrawsEveryCell) {
    RendererState state;
    initRenderer(state, true);
    Screen grid = blankScreen();
    std::string out = frame(state, grid);
    // The reset stands before the clear because many terminals erase with the background colour in
    // force at that moment.
    EXPECT_EQ(out.rfind("\x1b[?2026h\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
    Terminal term(25, 80);
    term.feed(out);
    expectShows(term, grid, true);
    EXPECT_EQ(term.cursorStyle(), 3) << "the PC cursor is a blinking underline";
}

TEST(Renderer, AttributesBecomeCgaColoursInBothModes) {
    struct Case {
        uint8_t attr;
        const char* ansi;
        const char* rgb;
    };
    // The low four bits are the foreground, the next three the background and the top bit is
    // blink, so 0x8F is white on black with a 5 added and not a bright background. PC colours have
    // blue as bit 0 and red as bit 2, ANSI the other way round: blue 1 becomes 34 and red 4
    // becomes 31. In RGB a colour bit gives 170, and brightness adds 85 to all three parts, so
    // foreground 14 is 255;255;85.
    const Case cases[] = {
        {0x07, "0;37;40", "0;38;2;170;170;170;48;2;0;0;0"},
        {0x70, "0;30;47", "0;38;2;0;0;0;48;2;170;170;170"},
        {0x1E, "0;93;44", "0;38;2;255;255;85;48;2;0;0;170"},
        {0x0C, "0;91;40", "0;38;2;255;85;85;48;2;0;0;0"},
        {0x2E, "0;93;42", "0;38;2;255;255;85;48;2;0;170;0"},
        {0x0B, "0;96;40", "0;38;2;85;255;255;48;2;0;0;0"},
        {0x06, "0;33;40", "0;38;2;170;85;0;48;2;0;0;0"},  // brown, not dark yellow
        {0x51, "0;34;45", "0;38;2;0;0;170;48;2;170;0;170"},
        {0x8F, "0;97;40;5", "0;38;2;255;255;255;48;2;0;0;0;5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sgrParams(c.attr, false), c.ansi) << std::hex << int(c.attr);
        EXPECT_EQ(sgrParams(c.attr, true), c.rgb) << std::hex << int(c.attr);
    }
}

// Bytes below 0x20 have pictures in code page 437, and the renderer sends those as UTF-8; 0x1B
// turns into a left arrow and not an escape. Zero has no picture and is drawn as a blank.
TEST(Renderer, ControlCodesAndZeroAreDrawnAsGlyphs) {
    EXPECT_STREQ(glyphUtf8(0x00), " ");
    EXPECT_STREQ(glyphUtf8(0x01), "\u263A");
    EXPECT_STREQ(glyphUtf8(0x0D), "\u266A");
    EXPECT_STREQ(glyphUtf8(0x1B), "\u2190");
    EXPECT_STREQ(glyphUtf8(0x7F), "\u2302");
    EXPECT_STREQ(glyphUtf8(0xDB), "\u2588");

    // A screen holding every byte never sends a control code as text.
    RendererState state;
    initRenderer(state, false);
    Screen grid = blankScreen();
    // Lays the 256 values out in reading order over rows 0 to 3, the last one at [3][15].
    for (int b = 0; b < 256; ++b) grid.cells[b / 80][b % 80] = {static_cast<uint8_t>(b), 0x07};
    Terminal term(25, 80);
    term.feed(frame(state, grid));
    expectShows(term, grid, false);
}

TEST(Renderer, MessagesKeepTheirLineEndsAndShowEverythingElseAsGlyphs) {
    // CR LF passes through here as a line end, while the same 0x0D in a screen cell is drawn as a
    // note. The 0x1B becomes an arrow, which leaves "[2J" as harmless text. The length is given
    // explicitly, so the final zero counts as a character and comes out as a blank.
    const uint8_t text[] = {'O', 'k', 0x01, 0x1B, '[', '2', 'J', 0x0D, 0x0A, 0x82, 0x00};
    std::string out;
    appendMessageText(out, text, sizeof text);
    EXPECT_EQ(out, "Ok\u263A\u2190[2J\r\n\u00E9 ") << "an ESC in a message must not reach the terminal";
}

TEST(Renderer, CursorHidesAndShowsWithItsShape) {
    RendererState state;
    initRenderer(state, false);
    Screen grid = blankScreen();
    frame(state, grid);
    grid.cursorStart = CURSOR_HIDDEN_START;
    grid.cursorEnd = CURSOR_HIDDEN_END;
    // No cell changed and the cursor did not move, so hiding it is the whole frame.
    EXPECT_EQ(frame(state, grid), "\x1b[?25l");
    grid.cursorStart = CURSOR_SHOWN_START;
    grid.cursorEnd = CURSOR_SHOWN_END;
    grid.cursorRow = 10;
    grid.cursorColumn = 79;
    // The move comes before the show, so the cursor never flashes at its old place. The shape is
    // the same as before it was hidden and is not sent again.
    EXPECT_EQ(frame(state, grid), "\x1b[11;80H\x1b[?25h");
    grid.cursorStart = 0;  // a full-height shape is a block
    EXPECT_EQ(frame(state, grid), "\x1b[1 q");
}

TEST(Renderer, NoCursorStylesWhereTheyAreNotUnderstood) {
    RendererState state;
    initRenderer(state, false);
    // Shapes are on after initRenderer, so this has to follow it, and it has to precede the first
    // frame, which would otherwise carry the style.
    state.cursorShapes = false;
    Screen grid = blankScreen();
    std::string out = frame(state, grid);
    // A style sequence ends in " q" whatever its number, and a blank grid holds no q that could
    // match by chance.
    EXPECT_EQ(out.find(" q"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
}

// The rows a terminal shows, as text with trailing blanks dropped.
std::vector<std::string> shownRows(const Terminal& term, int rows, int cols) {
    std::vector<std::string> lines;
    for (int r = 0; r < rows; ++r) {
        std::string line;
        for (int c = 0; c < cols; ++c) {
            uint32_t ch = term.cell(r, c).chars[0];
            // Anything outside printable ASCII, including a cell that was never written, counts as
            // a blank.
            line += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : ' ';
        }
        // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
        // erased. Empty rows are then dropped only at the bottom; one between two lines of text
        // stays.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

TEST(Renderer, SmallWindowShowsANoticeAndComesBackWhole) {
    struct Case {
        int rows, cols;
        std::vector<std::string> lines;
    };
    // Being short in one direction is enough, as 24 rows by 80 columns shows. Text breaks at
    // blanks: the first 39 characters, up to "80x25;", just fit in 40 columns. A word wider than
    // the window is split, so 4 columns give "quir" and "e", and lines that find no row are cut
    // off. The text gives columns first, while the fields here give rows first.
    const Case cases[] = {
        {20, 60, {"quire needs a window of at least 80x25; this one is 60x20.", "Keys do nothing until it is larger."}},
        {24, 80, {"quire needs a window of at least 80x25; this one is 80x24.", "Keys do nothing until it is larger."}},
        {10, 40, {"quire needs a window of at least 80x25;", "this one is 40x10.", "Keys do nothing until it is larger."}},
        {8, 16, {"quire needs a", "window of at", "least 80x25;", "this one is", "16x8.", "Keys do nothing", "until it is", "larger."}},
        {3, 16, {"quire needs a", "window of at", "least 80x25;"}},
        {2, 8, {"quire", "needs a"}},
        {2, 4, {"quir", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        RendererState state;
        initRenderer(state, false);
        Screen grid = blankScreen();
        Terminal term(c.rows, c.cols);
        term.feed(frame(state, grid, c.rows, c.cols));
        EXPECT_EQ(shownRows(term, c.rows, c.cols), c.lines);
        EXPECT_FALSE(term.cursorVisible()) << "no cursor on the notice";
        EXPECT_EQ(frame(state, grid, c.rows, c.cols), "") << "the notice is drawn once per size";
    }

    RendererState state;
    initRenderer(state, false);
    Screen grid = blankScreen();
    frame(state, grid);
    grid.cells[2][0] = {'x', 0x07};
    EXPECT_NE(frame(state, grid, 20, 60), "");
    // This terminal has seen none of the earlier frames, so it can match only if the return to
    // full size sends the whole screen, including the x that was set just before the window
    // shrank.
    Terminal term(25, 80);
    term.feed(frame(state, grid, 25, 80));
    expectShows(term, grid, false);
}

TEST(Renderer, ReplayedFramesAlwaysMatchTheScreen) {
    for (bool trueColour : {false, true}) {
        // Fixed seeds, one for each colour mode, make a failing frame come back at the same number
        // on the next run.
        std::mt19937 random(trueColour ? 7 : 11);
        RendererState state;
        initRenderer(state, trueColour);
        Screen grid = blankScreen();
        Terminal term(30, 100);  // a larger window: the grid at the top left
        for (int frameNo = 0; frameNo < 200; ++frameNo) {
            // Every tenth frame draws 2000 cells at random, with repeats, to exercise crowded
            // rows; the others change 0 to 39 cells, where movements and gaps matter more.
            int changes = frameNo % 10 == 0 ? 2000 : static_cast<int>(random() % 40);
            for (int i = 0; i < changes; ++i) {
                int r = static_cast<int>(random() % 25), c = static_cast<int>(random() % 80);
                // Calls inside a braced list run from left to right, so character and attribute
                // take the random numbers in a fixed order.
                grid.cells[r][c] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
            }
            grid.cursorRow = static_cast<uint8_t>(random() % 25);
            grid.cursorColumn = static_cast<uint8_t>(random() % 80);
            // Hides the cursor in about one frame of four, so that hiding, showing and moving it
            // mix with the cell changes.
            bool shown = random() % 4 != 0;
            grid.cursorStart = shown ? CURSOR_SHOWN_START : CURSOR_HIDDEN_START;
            grid.cursorEnd = shown ? CURSOR_SHOWN_END : CURSOR_HIDDEN_END;
            // Halfway through, the renderer is told to forget what it sent, while the terminal
            // keeps its contents; the frame drawn over them must still match.
            if (frameNo == 100) invalidateRenderer(state);
            term.feed(frame(state, grid, 30, 100));
            expectShows(term, grid, trueColour);
            // A fatal failure inside a helper ends only that helper, so the loop has to stop
            // itself or one wrong frame could be reported again for all that follow.
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
