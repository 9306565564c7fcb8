// A whole editing session through the terminal renderer, replayed in a real
// terminal emulator: after every frame the terminal shows exactly the Screen,
// and each kind of key costs what it should on the wire.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "tests/console/terminal/vterm_display.h"
#include "tests/support/rendered_session.h"

namespace {

// What a typed character costs ne in the same terminal (80x25, 16 colours).
constexpr size_t TYPED_BUDGET = 38;

TEST(RenderedSession, EveryFrameLeavesTheTerminalShowingTheScreen) {
    for (bool trueColour : {false, true}) {
        SCOPED_TRACE(trueColour ? "24-bit colour" : "16 colours");
        VtermDisplay display(SCREEN_ROWS, SCREEN_COLS);
        int frames = 0;
        bool failed = false;  // one frame's failure, not every one after it
        bool ran = runRenderedSession(trueColour, [&](SessionAction action, const std::string& bytes) {
            if (failed) return;
            SCOPED_TRACE(std::string("frame ") + std::to_string(frames++) + ", " + sessionActionName(action));
            display.feed(bytes);
            expectShows(display, screen, trueColour);
            failed = ::testing::Test::HasFailure();
        });
        EXPECT_TRUE(ran) << "the whole script, every frame checked";
    }
}

// Small frames go out bare and cheap; pages, menus and dialogs are bracketed
// so that no terminal shows them half drawn, with the cursor hidden while
// one that is visible would run across them.
TEST(RenderedSession, SmallFramesBareAndLargeOnesAtomic) {
    bool ran = runRenderedSession(false, [](SessionAction action, const std::string& bytes) {
        SCOPED_TRACE(sessionActionName(action));
        bool bracketed = bytes.rfind("\x1b[?2026h", 0) == 0;
        switch (action) {
        case SessionAction::Typing:
        case SessionAction::DialogMove:
            EXPECT_FALSE(bracketed) << bytes;
            EXPECT_EQ(bytes.find("\x1b[?25l"), std::string::npos) << bytes;
            if (action == SessionAction::Typing) {
                EXPECT_LE(bytes.size(), TYPED_BUDGET) << bytes;
            }
            break;
        case SessionAction::Start:
        case SessionAction::PageDown:
        case SessionAction::PageUp:
        case SessionAction::MenuOpen:
        case SessionAction::DialogOpen:
            EXPECT_TRUE(bracketed) << bytes;
            break;
        default:
            break;
        }
        // Typing leaves the cursor visible; a page drawn under it hides it.
        if (action == SessionAction::PageDown || action == SessionAction::PageUp) {
            EXPECT_NE(bytes.find("\x1b[?25l"), std::string::npos) << bytes;
        }
    });
    EXPECT_TRUE(ran);
}

}  // namespace
