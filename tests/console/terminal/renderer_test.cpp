#include "console/terminal/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/utf8.h"

namespace {

// Just enough of a terminal to replay what the renderer sends: cursor
// positioning, SGR, erase display, cursor visibility and shape, UTF-8 text.
struct TermCell {
    char32_t cp = U' ';
    std::string sgr;  // the SGR parameters in effect when it was written
};

struct Terminal {
    int rows, cols;
    std::vector<std::vector<TermCell>> cells;
    int row = 0, col = 0;
    std::string sgr = "0";
    bool cursorVisible = true;
    int cursorStyle = 0;
    int syncDepth = 0;
    bool controlByteInText = false;

    Terminal(int r, int c) : rows(r), cols(c), cells(r, std::vector<TermCell>(c)) {}

    void clear() {
        for (auto& line : cells)
            for (auto& cell : line) cell = TermCell{};
    }

    void csi(const std::string& params, char final) {
        if (final == 'H') {
            int r = 1, c = 1;
            std::sscanf(params.c_str(), "%d;%d", &r, &c);
            row = r - 1;
            col = c - 1;
        } else if (final == 'm') {
            sgr = params;
        } else if (final == 'J' && params == "2") {
            clear();
        } else if (params == "?25" && (final == 'h' || final == 'l')) {
            cursorVisible = final == 'h';
        } else if (params == "?2026") {
            syncDepth += final == 'h' ? 1 : -1;
        } else if (final == 'q') {
            cursorStyle = std::stoi(params);
        }
    }

    void put(char32_t cp) {
        if (row < rows && col < cols) cells[row][col] = {cp, sgr};
        ++col;
    }

    void feed(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[');
                size_t j = i + 2;
                std::string params;
                while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7e)) params += bytes[j++];
                ASSERT_LT(j, bytes.size());
                if (!params.empty() && params.back() == ' ') params.pop_back();
                csi(params, bytes[j]);
                i = j + 1;
            } else if (b < 0x20 || b == 0x7f) {
                controlByteInText = true;
                ++i;
            } else {
                Utf8Char c = decodeUtf8(bytes.data() + i, bytes.size() - i);
                ASSERT_EQ(c.kind, Utf8Char::Kind::Character) << "at byte " << i;
                put(c.cp);
                i += c.length;
            }
        }
    }
};

std::string sgrParams(uint8_t attr, bool trueColour) {
    std::string s;
    appendAttributeSgr(s, attr, trueColour);
    return s.substr(2, s.size() - 3);
}

// The terminal shows exactly the Screen, cell by cell, colours included.
void expectShows(const Terminal& term, const Screen& grid, bool trueColour) {
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c) {
            const Cell& want = grid.cells[r][c];
            ASSERT_EQ(term.cells[r][c].cp, CP437_TO_UNICODE[want.ch]) << "at " << r << "," << c;
            ASSERT_EQ(term.cells[r][c].sgr, sgrParams(want.attr, trueColour)) << "at " << r << "," << c;
        }
    EXPECT_EQ(term.row, grid.cursorRow);
    EXPECT_EQ(term.col, grid.cursorColumn);
    EXPECT_EQ(term.cursorVisible, grid.cursorStart <= grid.cursorEnd);
    EXPECT_EQ(term.syncDepth, 0);
    EXPECT_FALSE(term.controlByteInText);
}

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
    EXPECT_EQ(frame(state, grid),
              "\x1b[?2026h\x1b[?25l\x1b[6;11H\x1b[0;93;44mA\x1b[4;1H\x1b[?25h\x1b[?2026l");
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
    EXPECT_EQ(frame(state, grid), "\x1b[?2026h\x1b[1;3Ha  b\x1b[1;41Hc\x1b[4;1H\x1b[?2026l");
}

TEST(Renderer, FirstFrameClearsAndDrawsEveryCell) {
    RendererState state;
    initRenderer(state, true);
    Screen grid = blankScreen();
    std::string out = frame(state, grid);
    EXPECT_EQ(out.rfind("\x1b[?2026h\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
    Terminal term(25, 80);
    term.feed(out);
    expectShows(term, grid, true);
    EXPECT_EQ(term.cursorStyle, 3) << "the PC cursor is a blinking underline";
}

TEST(Renderer, AttributesBecomeCgaColoursInBothModes) {
    struct Case {
        uint8_t attr;
        const char* ansi;
        const char* rgb;
    };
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
    for (int b = 0; b < 256; ++b) grid.cells[b / 80][b % 80] = {static_cast<uint8_t>(b), 0x07};
    Terminal term(25, 80);
    term.feed(frame(state, grid));
    expectShows(term, grid, false);
}

TEST(Renderer, MessagesKeepTheirLineEndsAndShowEverythingElseAsGlyphs) {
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
    EXPECT_EQ(frame(state, grid), "\x1b[?2026h\x1b[?25l\x1b[?2026l");
    grid.cursorStart = CURSOR_SHOWN_START;
    grid.cursorEnd = CURSOR_SHOWN_END;
    grid.cursorRow = 10;
    grid.cursorColumn = 79;
    EXPECT_EQ(frame(state, grid), "\x1b[?2026h\x1b[11;80H\x1b[?25h\x1b[?2026l");
    grid.cursorStart = 0;  // a full-height shape is a block
    EXPECT_EQ(frame(state, grid), "\x1b[?2026h\x1b[1 q\x1b[?2026l");
}

TEST(Renderer, NoCursorStylesWhereTheyAreNotUnderstood) {
    RendererState state;
    initRenderer(state, false);
    state.cursorShapes = false;
    Screen grid = blankScreen();
    std::string out = frame(state, grid);
    EXPECT_EQ(out.find(" q"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
}

TEST(Renderer, SmallWindowShowsANoticeAndComesBackWhole) {
    RendererState state;
    initRenderer(state, false);
    Screen grid = blankScreen();
    frame(state, grid);
    grid.cells[2][0] = {'x', 0x07};
    std::string notice = frame(state, grid, 20, 60);
    EXPECT_NE(notice.find("quire needs a window of at least 80x25; this one is 60x20"), std::string::npos);
    EXPECT_EQ(notice.find("\x1b[?25h"), std::string::npos) << "no cursor on the notice";
    EXPECT_EQ(frame(state, grid, 20, 60), "") << "the notice is drawn once per size";
    std::string narrow = frame(state, grid, 20, 10);
    EXPECT_NE(narrow.find("quire need\x1b"), std::string::npos) << "cut to the window's width";
    EXPECT_EQ(narrow.find("quire needs"), std::string::npos);

    Terminal term(25, 80);
    term.feed(frame(state, grid, 25, 80));
    expectShows(term, grid, false);
}

TEST(Renderer, ReplayedFramesAlwaysMatchTheScreen) {
    for (bool trueColour : {false, true}) {
        std::mt19937 random(trueColour ? 7 : 11);
        RendererState state;
        initRenderer(state, trueColour);
        Screen grid = blankScreen();
        Terminal term(30, 100);  // a larger window: the grid at the top left
        for (int frameNo = 0; frameNo < 200; ++frameNo) {
            int changes = frameNo % 10 == 0 ? 2000 : static_cast<int>(random() % 40);
            for (int i = 0; i < changes; ++i) {
                int r = static_cast<int>(random() % 25), c = static_cast<int>(random() % 80);
                grid.cells[r][c] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
            }
            grid.cursorRow = static_cast<uint8_t>(random() % 25);
            grid.cursorColumn = static_cast<uint8_t>(random() % 80);
            bool shown = random() % 4 != 0;
            grid.cursorStart = shown ? CURSOR_SHOWN_START : CURSOR_HIDDEN_START;
            grid.cursorEnd = shown ? CURSOR_SHOWN_END : CURSOR_HIDDEN_END;
            if (frameNo == 100) invalidateRenderer(state);
            term.feed(frame(state, grid, 30, 100));
            expectShows(term, grid, trueColour);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
