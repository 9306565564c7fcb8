// The help window (F1) and the drive-change window, on their own and from
// the editor.
#include <filesystem>

#include "tests/menus/menu_fixture.h"

namespace {

using namespace menu_test;
using Lines = std::vector<std::string>;

constexpr int DRIVE_C = 2, DRIVE_D = 3;

std::string cp437Text(const auto& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(MenuTest, F1ShowsTheHelpBoxWithItsFramesWhole) {
    setDocument({"text"});
    run({extended(SCAN_F1)});

    EXPECT_EQ(rowText(4, 10, 59), cp437Text(cp437<"┌────────────────────────── Help ─────────────────────────╖">()));
    EXPECT_EQ(rowText(6, 10, 59), cp437Text(cp437<"│        ■ Define Key ■          │    ■ Introduction ■    ║">()));
    EXPECT_EQ(rowText(8, 10, 34), cp437Text(cp437<"│ Shift-Ctrl-N = Insert 1 line   │">()));
    EXPECT_EQ(rowText(10, 10, 34), cp437Text(cp437<"│ ────────────────────────────── │">()));
    EXPECT_EQ(rowText(17, 10, 34), cp437Text(cp437<"│ Shift-Ctrl-H = Hide Block      │">()));
    EXPECT_EQ(rowText(18, 10, 59), cp437Text(cp437<"╘════════════════════════════════╧════════════════════════╝">()));
    // Every credit row fits its 24 cells: the frames around them stand.
    for (int r = 8; r <= 17; ++r) {
        EXPECT_EQ(screen.cells[r][43].ch, 0xB3) << "row " << r;
        EXPECT_EQ(screen.cells[r][68].ch, 0xBA) << "row " << r;
    }
    EXPECT_NE(rowText(8, 44, 24).find("quire"), std::string::npos);
    for (int r = 4; r <= 18; ++r)
        for (int c = 10; c <= 68; ++c) ASSERT_EQ(screen.cells[r][c].attr, ATTR_HELP_BOX) << r << "," << c;
    EXPECT_EQ(screen.cells[3][10].attr, ATTR_TEXT);
    EXPECT_EQ(screen.cells[19][10].attr, ATTR_TEXT);
    // The cursor stays visible where the editing goes on.
    EXPECT_TRUE(cursorVisible());
    EXPECT_EQ(screen.cursorRow, 3);
    EXPECT_EQ(screen.cursorColumn, 0);
}

TEST_F(MenuTest, AnyKeyClosesTheHelpAndIsConsumed) {
    const ScriptedKey keys[] = {ESC_KEY, ENTER_KEY, extended(SCAN_F1), F10_KEY, typed('q', 0x10),
                                extended(SCAN_DOWN), extended(SCAN_DEL)};
    for (const ScriptedKey& key : keys) {
        SCOPED_TRACE(testing::Message() << "scan " << int(key.key.scan) << " char " << int(key.key.ch));
        startFreshEditor();
        setDocument({"one", "two"});
        const Picture editing = picture();
        const std::string name = rowText(24);
        writeRun(23, 0, textOf(cp437<"status covered">()), 0x4F);  // F1 must leave row 23 alone
        run({extended(SCAN_F1), key});

        EXPECT_TRUE(picture() == editing) << "rows 0-22 repainted, cursor unmoved and visible";
        EXPECT_EQ(rowText(23, 0, 14), "status covered");
        EXPECT_EQ(rowText(24), name);
        EXPECT_EQ(documentLines(), (Lines{"one", "two"}));
        EXPECT_EQ(editor.lineNumber, 1);
    }

    // Pasted text is no answer: the help stays, and none of it is typed.
    startFreshEditor();
    setDocument({"one"});
    scriptKeys({extended(SCAN_F1)});
    scriptPaste("x\n");
    runScript();
    EXPECT_EQ(rowText(4, 37, 6), " Help ") << "the help is still up";
    EXPECT_EQ(documentLines(), Lines{"one"});
}

// changeDrive() on its own: whether a key ends the window (the call
// returns) or is ignored (the window waits for the next key, and the script
// runs dry inside it).
class DriveWindowTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        std::filesystem::create_directory(directory / "d");
        mapDriveForTests('D', (directory / "d").c_str());
    }
    static bool windowEndsOn(ScriptedKey key) {
        clearScript();
        scriptKeys({key});
        try {
            changeDrive();
        } catch (const ScriptEnded&) {
            return false;
        }
        return true;
    }
};

TEST_F(DriveWindowTest, ShowsTheCurrentDriveAndWaitsInTheSecondBracket) {
    clearScript();
    EXPECT_THROW(changeDrive(), ScriptEnded);
    EXPECT_EQ(rowText(4, 23, 37), cp437Text(cp437<"┌───────────────────────────────────╖">()));
    EXPECT_EQ(rowText(5, 23, 37), cp437Text(cp437<"│ Change Disk-Drive From [C] to [ ] ║">()));
    EXPECT_EQ(rowText(6, 23, 37), cp437Text(cp437<"╘═══════════════════════════════════╝">()));
    for (int r = 4; r <= 6; ++r)
        for (int c = 23; c <= 59; ++c) ASSERT_EQ(screen.cells[r][c].attr, ATTR_DRIVE_BOX) << r << "," << c;
    EXPECT_EQ(screen.cursorRow, 5);
    EXPECT_EQ(screen.cursorColumn, 56);

    // Shown again with D current, the window says D.
    selectDrive(DRIVE_D);
    EXPECT_THROW(changeDrive(), ScriptEnded);
    EXPECT_EQ(rowText(5, 48, 3), "[D]");
}

TEST_F(DriveWindowTest, LettersOfEitherCaseChooseAndOtherCodesAreIgnoredOrNameNoDrive) {
    struct Case {
        const char* what;
        ScriptedKey key;
        bool ends;
        int drive;  // afterwards
    };
    std::vector<Case> cases = {
        {"d", typed('d', 0x20), true, DRIVE_D},
        {"D", typed('D', 0x20), true, DRIVE_D},
        {"c", typed('c', 0x2E), true, DRIVE_C},
        {"Esc", ESC_KEY, true, DRIVE_C},
        {"e: no such drive", typed('e', 0x12), true, DRIVE_C},
        {"A: no such drive", typed('A', 0x1E), true, DRIVE_C},
        {"digit 1", typed('1', 0x02), false, DRIVE_C},
        {"Space", typed(' ', 0x39), false, DRIVE_C},
        {"Enter", ENTER_KEY, false, DRIVE_C},
        {"Backspace", BACKSPACE_KEY, false, DRIVE_C},
        {"Tab", typed('\t', SCAN_TAB), false, DRIVE_C},
        {"F1", extended(SCAN_F1), false, DRIVE_C},
        {"the pad's Up, Num Lock off", extended(SCAN_UP), false, DRIVE_C},
        // The arrows of the cursor block carry 0xE0 and their scan code; as
        // a cursor key they choose nothing, like the pad's.
        {"the grey Up", {{SCAN_UP, 0xE0}, 0}, false, DRIVE_C},
        {"the grey Del", {{SCAN_DEL, 0xE0}, 0}, false, DRIVE_C},
        {"a typed 0xE0 lowers to 0xC0: no drive", typed(0xE0), true, DRIVE_C},
        {"a pasted d chooses nothing", pasted('d'), false, DRIVE_C},
        {"@", typed('@', 0x03), false, DRIVE_C},
    };
    // [ \ ] ^ _ ` fall below 'A' once lowered; { | } ~ and everything from
    // 0x7F up fall past 'Z'.
    for (uint8_t ch : {0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60}) cases.push_back({"0x5B-0x60", typed(ch), false, DRIVE_C});
    for (uint8_t ch : {0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0xC3, 0xFF})
        cases.push_back({"0x7B-0xFF", typed(ch), true, DRIVE_C});

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (char " << int(c.key.key.ch) << ")");
        selectDrive(DRIVE_C);
        EXPECT_EQ(windowEndsOn(c.key), c.ends);
        EXPECT_EQ(getCurrentDrive(), c.drive);
        EXPECT_EQ(screen.cells[5][56].ch, ' ') << "nothing is echoed in the second bracket";
    }
}

}  // namespace
