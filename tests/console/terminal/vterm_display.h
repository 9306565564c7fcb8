// A real terminal emulator (libvterm) to replay what the renderer sends, and
// the check that it then shows exactly the Screen: every cell's glyph and
// colours, the cursor's place, visibility and shape.
#pragma once

#include <vterm.h>

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "console/terminal/renderer.h"

class VtermDisplay {
public:
    VtermDisplay(int rows, int cols) : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = onProperty;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~VtermDisplay() { vterm_free(vt_); }
    VtermDisplay(const VtermDisplay&) = delete;
    VtermDisplay& operator=(const VtermDisplay&) = delete;

    // Feeds the bytes, noting what no frame may hold: a control code other
    // than ESC and the movements CR, LF and BS, and unbalanced
    // synchronized-output brackets.
    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            auto b = static_cast<unsigned char>(bytes[i]);
            if ((b < 0x20 && b != 0x1b && b != '\r' && b != '\n' && b != '\b') || b == 0x7f) strayControl_ = true;
        }
        for (size_t at = bytes.find("\x1b[?2026"); at != std::string::npos; at = bytes.find("\x1b[?2026", at + 1))
            if (at + 7 < bytes.size()) syncDepth_ += bytes[at + 7] == 'h' ? 1 : -1;
        vterm_input_write(vt_, bytes.data(), bytes.size());
    }

    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        return c;
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    bool cursorVisible() const { return cursorVisible_; }
    // The cursor as the DECSCUSR value that would give it (1 blinking
    // block ... 4 steady underline), 0 for a bar.
    int cursorStyle() const {
        if (cursorShape_ == VTERM_PROP_CURSORSHAPE_BLOCK) return cursorBlink_ ? 1 : 2;
        if (cursorShape_ == VTERM_PROP_CURSORSHAPE_UNDERLINE) return cursorBlink_ ? 3 : 4;
        return 0;
    }
    int syncDepth() const { return syncDepth_; }
    bool strayControl() const { return strayControl_; }

private:
    static int onProperty(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<VtermDisplay*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean;
        if (prop == VTERM_PROP_CURSORBLINK) self->cursorBlink_ = value->boolean;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = value->number;
        return 1;
    }

    int rows_, cols_;
    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    bool cursorVisible_ = true;
    bool cursorBlink_ = false;
    int cursorShape_ = 0;
    int syncDepth_ = 0;
    bool strayControl_ = false;
};

inline bool sameColour(const VTermColor& a, const VTermColor& b) {
    if (VTERM_COLOR_IS_INDEXED(&a) != VTERM_COLOR_IS_INDEXED(&b)) return false;
    if (VTERM_COLOR_IS_INDEXED(&a)) return a.indexed.idx == b.indexed.idx;
    return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// How a cell of attribute `attr` must look: as on a terminal told the whole
// attribute (appendAttributeSgr, whose colours the renderer's tests pin)
// right before the glyph.
inline VTermScreenCell referenceCell(uint8_t attr, bool trueColour) {
    VtermDisplay reference(1, 1);
    std::string bytes;
    appendAttributeSgr(bytes, attr, trueColour);
    reference.feed(bytes + "x");
    return reference.cell(0, 0);
}

// The display shows exactly `grid`: glyphs, colours and blink of every
// cell, the cursor's place and visibility, and no frame left open.
inline void expectShows(const VtermDisplay& display, const Screen& grid, bool trueColour) {
    struct References {
        VTermScreenCell cells[256];
        explicit References(bool tc) {
            for (int a = 0; a < 256; ++a) cells[a] = referenceCell(static_cast<uint8_t>(a), tc);
        }
    };
    static const References ansi(false), rgb(true);
    const VTermScreenCell* reference = trueColour ? rgb.cells : ansi.cells;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c) {
            const Cell& want = grid.cells[r][c];
            VTermScreenCell got = display.cell(r, c);
            const VTermScreenCell& like = reference[want.attr];
            ASSERT_EQ(got.chars[0], CP437_TO_UNICODE[want.ch]) << "glyph at " << r << "," << c;
            ASSERT_TRUE(sameColour(got.fg, like.fg) && sameColour(got.bg, like.bg) &&
                        got.attrs.blink == like.attrs.blink && got.attrs.reverse == like.attrs.reverse)
                << "colours at " << r << "," << c << " for attribute " << int(want.attr);
        }
    EXPECT_EQ(display.cursor().row, grid.cursorRow);
    EXPECT_EQ(display.cursor().col, grid.cursorColumn);
    EXPECT_EQ(display.cursorVisible(), grid.cursorStart <= grid.cursorEnd);
    EXPECT_EQ(display.syncDepth(), 0);
    EXPECT_FALSE(display.strayControl());
}
