// The items of File and Utility, chosen with Enter: what each does, and
// whether the menus close or come back afterwards.
#include <filesystem>

#include "main_loop/main_loop.h"
#include "tests/menus/menu_fixture.h"

namespace {

using namespace menu_test;
using Lines = std::vector<std::string>;

// Keys from the editor to Enter on an item: File's item n, or Utility's.
std::vector<ScriptedKey> fileItem(int n) {
    // F10 opens the menus on File with the bar on item 1, so item n needs n - 1 Downs: fileItem(3)
    // gives F10, Down, Down, Enter.
    std::vector<ScriptedKey> keys{F10_KEY};
    for (int i = 1; i < n; ++i) keys.push_back(DOWN_KEY);
    keys.push_back(ENTER_KEY);
    return keys;
}
std::vector<ScriptedKey> utilityItem(int n) {
    // The two Rights step from File past Edit to Utility, where the bar again starts on item 1.
    std::vector<ScriptedKey> keys{F10_KEY, RIGHT_KEY, RIGHT_KEY};
    for (int i = 1; i < n; ++i) keys.push_back(DOWN_KEY);
    keys.push_back(ENTER_KEY);
    return keys;
}

// Row 24 lies below the rows a Picture holds, so tests that care about the file name compare it
// separately.
std::string nameLine() { return rowText(24); }

TEST_F(MenuTest, ItemsWithNothingToDoCloseTheMenusAndChangeNothing) {
    struct Case {
        const char* what;
        std::vector<ScriptedKey> keys;
    };
    const Case cases[] = {
        {"File: OS Shell", fileItem(5)},
        {"Utility: Time & Date", utilityItem(3)},
        {"Utility: Lock Terminal", utilityItem(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startFreshEditor();
        setDocument({"alpha", "beta", "gamma"});
        // The edit moves the cursor off its starting place and changes the text, so a menu item
        // that reset either would show. The x overwrites the b, turning "beta" into "xeta".
        scriptKeys({DOWN_KEY, typed('x')});
        dispatchScript();
        const EditorState before = editor;
        const Picture editing = picture();
        // Picture stops at row 22; the status and name rows have to be kept on their own.
        const std::string status = rowText(23), name = nameLine();

        scriptKeys(c.keys);
        runScript();
        EXPECT_TRUE(picture() == editing);
        EXPECT_EQ(rowText(23), status);
        EXPECT_EQ(nameLine(), name);
        EXPECT_EQ(editor, before);
        EXPECT_EQ(documentLines(), (Lines{"alpha", "xeta", "gamma"}));
        EXPECT_EQ(getCurrentDrive(), 2);
        EXPECT_TRUE(directoryEntries().empty());
    }
}

TEST_F(MenuTest, SaveWritesToThePathOnTheNameLineAndCloses) {
    setDocument({"one", "two"});
    scriptKeys(fileItem(2));
    runScript();
    // CR LF stands between lines only, with none after the last one.
    EXPECT_EQ(readHostFile("NONAME.DOC"), "one\r\ntwo");
    expectClosed();

    // A failed save shows the banner, which the closing menus take down.
    std::filesystem::remove(hostPath("NONAME.DOC"));
    // A directory under the file's name makes the save fail. The saved file has to be removed
    // first, since both cannot share the name.
    std::filesystem::create_directory(hostPath("NONAME.DOC"));
    const Picture editing = picture();
    scriptKeys(fileItem(2));
    scriptKeys({ESC_KEY});  // answers the banner
    runScript();
    EXPECT_EQ(scriptRemaining(), 0u);
    EXPECT_TRUE(picture() == editing);
    EXPECT_TRUE(std::filesystem::is_directory(hostPath("NONAME.DOC")));
}

TEST_F(MenuTest, LoadRunsTheLoadDialogAndCloses) {
    writeHostFile("LETTER.TXT", "Dear reader,\r\nhello");
    setDocument({"old"});
    scriptKeys(fileItem(1));
    scriptKeys({ENTER_KEY});  // the only file, under the dialog's bar
    runScript();
    EXPECT_EQ(documentLines(), (Lines{"Dear reader,", "hello"}));
    // The space after the 2 keeps totals such as 20 from matching.
    EXPECT_NE(rowText(23).find("Total 2 "), std::string::npos) << rowText(23);
    EXPECT_NE(nameLine().find("\\LETTER.TXT"), std::string::npos) << nameLine();
    expectClosed();
    EXPECT_EQ(rowText(3, 0, 12), "Dear reader,") << "the dialog is taken down";

    // Left with Esc, the dialog closes the menus too and loads nothing.
    scriptKeys(fileItem(1));
    scriptKeys({ESC_KEY});
    runScript();
    EXPECT_EQ(documentLines(), (Lines{"Dear reader,", "hello"}));
    expectClosed();
}

TEST_F(MenuTest, WriteToComesBackToFileWithTheBarOnLoad) {
    struct Case {
        const char* what;
        std::string typed;
        ScriptedKey end;
        Lines files;
    };
    const Case cases[] = {
        {"saved under the typed name", "COPY.TXT", ENTER_KEY, {"COPY.TXT"}},
        {"left with Esc", "NOT.TXT", ESC_KEY, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves COPY.TXT behind, and the second expects an empty directory.
        std::filesystem::remove(hostPath("COPY.TXT"));
        startFreshEditor();
        writeToName = FieldText{};
        setDocument({"text to keep"});
        const std::string name = nameLine();
        scriptKeys(fileItem(3));
        // The script runs dry inside the prompt, which lets its cursor be checked. The whole
        // sequence is then played again from a fresh editor with the name typed.
        runScript();
        EXPECT_TRUE(cursorVisible()) << "the prompt takes typed text with the cursor shown";
        EXPECT_EQ(screen.cursorRow, 6);
        EXPECT_EQ(screen.cursorColumn, 7);

        startFreshEditor();
        writeToName = FieldText{};
        setDocument({"text to keep"});
        scriptKeys(fileItem(3));
        scriptText(c.typed);
        // The Down after the closing key tells the outcomes apart: with File open again and the
        // bar on Load it moves the bar to item 2, while with the menus closed it would go to the
        // editor.
        scriptKeys({c.end, DOWN_KEY});
        runScript();
        expectShowing(MENU_FILE, 2);  // after Down from Load
        // The File box covers columns 2 to 16, so column 17 is the first cell to its right where
        // remains of the prompt could show.
        EXPECT_EQ(rowText(6, 17, 21), std::string(21, ' ')) << "the prompt is taken down";
        EXPECT_EQ(directoryEntries(), c.files);
        if (!c.files.empty()) {
            EXPECT_EQ(readHostFile("COPY.TXT"), "text to keep");
            EXPECT_EQ(nameLine().substr(0, 9), "COPY.TXT ") << "later saves go to the typed name";
        } else {
            EXPECT_EQ(nameLine(), name);
        }
    }
}

TEST_F(MenuTest, ExitAfterWriteToSaysFarewellWhereThePromptLeftTheCursor) {
    writeToName = FieldText{};
    scriptKeys(fileItem(3));
    scriptText("AB");
    // Esc returns to File with the bar on Load, and Up wraps from there to the last item, Exit,
    // which is item 6. The empty prompt has its cursor in column 7, so the two typed letters leave
    // it in column 9.
    scriptKeys({ESC_KEY, UP_KEY, ENTER_KEY});
    EXPECT_THROW(runMainLoop(), ProcessExited);
    EXPECT_EQ(farewellText, "Thanks for Using this Editor !!! ");
    EXPECT_EQ(screen.cursorRow, 6);
    EXPECT_EQ(screen.cursorColumn, 9);
    EXPECT_TRUE(directoryEntries().empty());
}

TEST_F(MenuTest, NewEmptiesTheDocumentAndKeepsTheFileName) {
    setDocument({"one", "two", "three"});
    // Starting from the end of the last line with a block marked makes every reset below visible.
    scriptKeys({DOWN_KEY, DOWN_KEY, extended(SCAN_END)});
    dispatchScript();
    editor.blockBegin = 1;
    editor.blockEnd = 2;
    const std::string name = nameLine();

    scriptKeys(fileItem(4));
    runScript();
    // An emptied document still has one empty line, which is why the total reads 1 and both block
    // ends become 1.
    EXPECT_EQ(documentLines(), Lines{""});
    EXPECT_EQ(editor.lineNumber, 1);
    EXPECT_EQ(editor.column, 1);
    EXPECT_EQ(editor.blockBegin, 1);
    EXPECT_EQ(editor.blockEnd, 1);
    EXPECT_EQ(rowText(23), " F1-Help  F2-Save  F3-Load  F10-Menu         \xBA Total 1     \xB3 Line 1     Col 1   ");
    EXPECT_EQ(nameLine(), name);
    // The single empty line takes row 3, so the end marker moves up to row 4.
    EXPECT_EQ(rowText(4, 0, 24), "==== Bottom of File ====");
    expectClosed();

    // Save now writes the empty document over the old name.
    writeHostFile("NONAME.DOC", "old text");
    run({extended(SCAN_F2)});
    EXPECT_EQ(readHostFile("NONAME.DOC"), "");
}

TEST_F(MenuTest, ExitEndsAtOnceOnAChangedDocumentWritingNothing) {
    setDocument({"unsaved work"});
    scriptText("more ");
    dispatchScript();
    // Kept before Exit runs, because the farewell's position is compared with it after the screen
    // is cleared.
    const uint8_t row = screen.cursorRow, column = screen.cursorColumn;

    scriptKeys(fileItem(6));
    scriptKeys({typed('y'), ENTER_KEY});  // an answer to a question that is never asked
    bool ended = false;
    try {
        runMainLoop();
    } catch (const ProcessExited& exited) {
        ended = true;
        EXPECT_EQ(exited.status, 0);
    } catch (const ScriptEnded&) {
    }
    ASSERT_TRUE(ended) << "Exit did not end the process";
    // The two keys left are the y and the Enter.
    EXPECT_EQ(scriptRemaining(), 2u) << "nothing was read after Exit";
    EXPECT_EQ(farewellText, "Thanks for Using this Editor !!! ");
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c) {
            ASSERT_EQ(screen.cells[r][c].ch, ' ') << r << "," << c;
            ASSERT_EQ(screen.cells[r][c].attr, ATTR_TEXT) << r << "," << c;
        }
    EXPECT_TRUE(cursorVisible());
    EXPECT_EQ(screen.cursorRow, row) << "the farewell starts at the editing position";
    EXPECT_EQ(screen.cursorColumn, column);
    EXPECT_TRUE(directoryEntries().empty());
}

TEST_F(MenuTest, HelpFromUtilityComesBackToUtilityWithTheBarOnHelp) {
    setDocument({"text"});
    scriptKeys(utilityItem(1));
    runScript();
    EXPECT_EQ(screen.cells[4][10].attr, ATTR_HELP_BOX);
    EXPECT_EQ(rowText(4, 37, 6), " Help ");
    EXPECT_FALSE(cursorVisible()) << "help from the menus keeps the cursor hidden";

    // The key that closes the help is consumed: 'q' is not typed, and the
    // next Down moves the bar.
    startFreshEditor();
    setDocument({"text"});
    scriptKeys(utilityItem(1));
    scriptKeys({typed('q'), DOWN_KEY});
    runScript();
    expectShowing(MENU_UTILITY, 2);
    // These cells lie inside the help window but below the Utility box, which ends at row 7, so
    // the reopened menu cannot hide leftovers here.
    EXPECT_EQ(rowText(10, 10, 5), std::string(5, ' ')) << "the help window is taken down";
    EXPECT_EQ(documentLines(), Lines{"text"});
}

TEST_F(MenuTest, ChangeDriveFromUtilityShowsTheCursorAndCloses) {
    const std::filesystem::path other = directory / "other";
    std::filesystem::create_directory(other);
    mapDriveForTests('D', other.c_str());
    setDocument({"text"});
    const std::string name = nameLine();

    scriptKeys(utilityItem(2));
    // With no key left for it, the drive window stays open and its cursor can be read in the
    // second bracket.
    runScript();
    EXPECT_TRUE(cursorVisible());
    EXPECT_EQ(screen.cursorRow, 5);
    EXPECT_EQ(screen.cursorColumn, 56);

    startFreshEditor();
    // Mapped again after the fresh start, so that the d below names an existing drive.
    mapDriveForTests('D', other.c_str());
    setDocument({"text"});
    scriptKeys(utilityItem(2));
    scriptKeys({typed('d', 0x20)});
    runScript();
    // Drives count from A as 0, so C is 2 and D is 3.
    EXPECT_EQ(getCurrentDrive(), 3);
    expectClosed();
    EXPECT_EQ(rowText(5, 23, 37), std::string(37, ' ')) << "the drive window is taken down";

    // The name line still names drive C, and Save writes there.
    EXPECT_EQ(nameLine(), name);
    run({extended(SCAN_F2)});
    EXPECT_EQ(readHostFile("NONAME.DOC"), "text");
    // D is current by now, yet its directory stays empty because the save follows the path on the
    // name line.
    EXPECT_TRUE(std::filesystem::is_empty(other));
}

}  // namespace
