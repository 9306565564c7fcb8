// The Load dialog, driven through F3 in the main loop against real
// directories: the box, the order of the entries, paging, entering
// directories, loading, and the pool blocks it borrows.
#include "console/cp437.h"
#include "tests/files/file_fixture.h"
#include "tests/support/file_gate.h"

namespace {

namespace fs = std::filesystem;

constexpr int FIRST_LIST_ROW = 5;
constexpr int LIST_ROWS = 16;
constexpr int MARGIN_COLUMN = 53;
constexpr int BAR_WIDTH = 20;

class LoadDialogTest : public FileTest {
protected:
    // F3 with `keys` after it. When the script runs dry inside the dialog,
    // the dialog is abandoned as it stands (its entry blocks still taken),
    // to be looked at; start afresh before the next F3.
    static void pressF3(std::initializer_list<ScriptedKey> keys = {}) {
        scriptKeys({extended(SCAN_F3)});
        scriptKeys(keys);
        runScript();
    }
    static std::vector<ScriptedKey> repeated(uint8_t scan, int times) {
        return std::vector<ScriptedKey>(static_cast<size_t>(times), extended(scan));
    }

    // The text of list row r (1-16), columns 54-72, zero bytes as blanks,
    // trailing blanks dropped.
    static std::string listRow(int r) {
        std::string s = rowText(FIRST_LIST_ROW + r - 1, MARGIN_COLUMN + 1, BAR_WIDTH - 1);
        std::replace(s.begin(), s.end(), '\0', ' ');
        return s.erase(s.find_last_not_of(' ') + 1);
    }
    // The list row the bar is on, 0 for none; a second bar or a bar that
    // does not cover exactly columns 53-72 fails the test.
    static int barRow() {
        int found = 0;
        for (int r = 1; r <= LIST_ROWS; ++r) {
            const Cell* cells = screen.cells[FIRST_LIST_ROW + r - 1];
            bool inverse = cells[MARGIN_COLUMN].attr == ATTR_INVERSE;
            for (int c = MARGIN_COLUMN; c < MARGIN_COLUMN + BAR_WIDTH; ++c)
                EXPECT_EQ(cells[c].attr, inverse ? ATTR_INVERSE : ATTR_LOAD_BOX) << "row " << r << " col " << c;
            EXPECT_EQ(cells[MARGIN_COLUMN - 1].attr, ATTR_LOAD_BOX);
            EXPECT_EQ(cells[MARGIN_COLUMN + BAR_WIDTH].attr, ATTR_LOAD_BOX);
            if (!inverse) continue;
            EXPECT_EQ(found, 0) << "two bars";
            found = r;
        }
        return found;
    }

    // `files` files E01 ... in a directory that then holds files + 2 entries,
    // the last two "." and "..".
    void makeFiles(int files) const {
        for (int i = 1; i <= files; ++i) writeHostFile(entryText(files, i), "");
    }
    static std::string entryText(int files, int index) {
        if (index == files + 1) return "\x10.";
        if (index == files + 2) return "\x10..";
        return std::string(index < 10 ? "E0" : "E") + std::to_string(index);
    }
    // Entry `selected` on list row `row`, and the rows show the window of
    // entries that puts it there.
    static void expectWindow(int files, int selected, int row) {
        int count = files + 2;
        EXPECT_EQ(barRow(), row);
        int top = selected - row + 1;
        for (int r = 1; r <= LIST_ROWS; ++r) {
            int index = top + r - 1;
            EXPECT_EQ(listRow(r), index <= count ? entryText(files, index) : "") << "list row " << r;
        }
    }

    static std::string document() {
        std::string s;
        for (const std::string& line : documentLines()) s += line + "|";
        return s;
    }
    static std::string pathString() { return {reinterpret_cast<const char*>(pathText.text), pathText.length}; }
    std::string dosDirectory() const {
        std::string s = "C:" + directory.string();
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }
    // A host directory as the current directory is given: no drive, no
    // leading backslash.
    static std::string dosDirectory(const fs::path& dir) {
        std::string s = dir.string().substr(1);
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }
    static std::string currentDirectory() {
        char dir[65];
        EXPECT_TRUE(getCurrentDirectory(dir));
        return dir;
    }
};

TEST_F(LoadDialogTest, BoxEntriesAndBar) {
    writeHostFile("A.TXT", "a");
    writeHostFile("ABCDEFGH.TXT", "12 characters");
    fs::create_directory(directory / "SUB");
    const unsigned before = blocksAvailable();
    pressF3();

    const auto top = cp437<"┌─Load File──────────────────╖">();
    const auto rule = cp437<"├────────────────────────────╢">();
    const auto listRowFrame = cp437<"│   │                    │   ║">();
    const auto bottom = cp437<"╘════════════════════════════╝">();
    auto text = [](const auto& a) { return std::string(a.begin(), a.end()); };
    EXPECT_EQ(rowText(2, 48, 30), text(top));
    EXPECT_EQ(rowText(3, 48, 30), "\xB3 *.*                        \xBA");
    EXPECT_EQ(rowText(4, 48, 30), text(rule));
    EXPECT_EQ(rowText(21, 48, 30), text(bottom));
    // Rows below the last entry keep the box's blank list row.
    for (int r = 6; r <= LIST_ROWS; ++r) EXPECT_EQ(rowText(FIRST_LIST_ROW + r - 1, 48, 30), text(listRowFrame)) << r;
    for (int row = 2; row <= 21; ++row)
        for (int c = 48; c < 78; ++c) {
            bool bar = row == FIRST_LIST_ROW && c >= MARGIN_COLUMN && c < MARGIN_COLUMN + BAR_WIDTH;
            ASSERT_EQ(screen.cells[row][c].attr, bar ? ATTR_INVERSE : ATTR_LOAD_BOX) << row << "," << c;
        }
    EXPECT_EQ(rowText(2, 47, 1), " ") << "the window beside the box is untouched";

    // Files first, then directories; a file's name from column 54, a
    // directory's marker there and its name after it.
    EXPECT_EQ(listRow(1), "A.TXT");
    EXPECT_EQ(listRow(2), "ABCDEFGH.TXT");
    EXPECT_EQ(rowText(6, 65, 1), "T");
    EXPECT_EQ(rowText(6, 66, 1), std::string(1, '\0'));
    EXPECT_EQ(listRow(3), "\x10.");
    EXPECT_EQ(listRow(4), "\x10..");
    EXPECT_EQ(listRow(5), "\x10SUB");
    EXPECT_EQ(rowText(9, 54, 1), "\x10");
    EXPECT_EQ(rowText(9, 53, 1), " ");
    EXPECT_EQ(barRow(), 1);
    EXPECT_FALSE(cursorVisible());

    startFreshEditor();
    pressF3({ESC_KEY});
    EXPECT_TRUE(cursorVisible());
    EXPECT_EQ(blocksAvailable(), before) << "every entry block is back";
    expectStoreIntact();
    EXPECT_EQ(rowText(2, 48, 5), std::string(5, ' ')) << "the main loop repainted the window";
}

// Entry blocks come from the free list with whatever their last line left
// in them; only the entry's own text may show.
TEST_F(LoadDialogTest, BlocksReusedFromOldLinesShowNothingButTheEntry) {
    setDocument(std::vector<std::string>(20, std::string(200, '#')));
    newDocument();
    writeHostFile("A", "");
    writeHostFile("NAME.TXT", "");
    fs::create_directory(directory / "D");
    pressF3();
    const std::string shown[] = {"A", "NAME.TXT", "\x10.", "\x10..", "\x10" "D"};
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(listRow(r), shown[r - 1]) << r;
        for (int c = MARGIN_COLUMN + 1 + static_cast<int>(shown[r - 1].size()); c < MARGIN_COLUMN + BAR_WIDTH; ++c)
            EXPECT_EQ(screen.cells[FIRST_LIST_ROW + r - 1][c].ch, 0) << "row " << r << " column " << c;
    }
}

TEST_F(LoadDialogTest, HiddenEntriesAreListedFilesBeforeDirectories) {
    writeHostFile("zeta", "");
    writeHostFile(".hidden", "");
    fs::create_directory(directory / ".hdir");
    fs::create_directory(directory / "adir");
    writeHostFile("adir/inner", "");
    pressF3();
    std::vector<std::string> shown;
    for (int r = 1; r <= LIST_ROWS; ++r) shown.push_back(listRow(r));
    EXPECT_EQ(shown, (std::vector<std::string>{".hidden", "zeta", "\x10.", "\x10..", "\x10.hdir", "\x10" "adir", "", "",
                                               "", "", "", "", "", "", "", ""}));
}

// Each opening lists the directory as it is then, whatever an earlier one saw.
TEST_F(LoadDialogTest, ReopeningListsWhatTheDirectoryHoldsNow) {
    writeHostFile("old", "");
    writeHostFile("kept", "");
    fs::create_directory(directory / "gone");
    auto rows = [] {
        std::vector<std::string> shown;
        for (int r = 1; r <= 5; ++r) shown.push_back(listRow(r));
        return shown;
    };
    pressF3();
    EXPECT_EQ(rows(), (std::vector<std::string>{"kept", "old", "\x10.", "\x10..", "\x10gone"}));
    startFreshEditor();
    fs::remove(directory / "old");
    fs::remove(directory / "gone");
    writeHostFile("new", "");
    fs::create_directory(directory / "made");
    pressF3();
    EXPECT_EQ(rows(), (std::vector<std::string>{"kept", "new", "\x10.", "\x10..", "\x10made"}));
}

struct PagingCase {
    const char* what;
    int entries;
    std::vector<std::pair<uint8_t, int>> keys;  // scan code, times
    int selected;
    int row;
};

TEST_F(LoadDialogTest, MovingAndPaging) {
    const PagingCase cases[] = {
        {"16: PgDn selects the last on row 16", 16, {{SCAN_PGDN, 1}}, 16, 16},
        {"16: Down at the last does nothing", 16, {{SCAN_PGDN, 1}, {SCAN_DOWN, 1}}, 16, 16},
        {"16: PgUp from there goes to the first", 16, {{SCAN_PGDN, 1}, {SCAN_PGUP, 1}}, 1, 1},
        {"16: Up at the first does nothing", 16, {{SCAN_UP, 2}}, 1, 1},
        {"17: Down from 16 on row 16 shows 2-17", 17, {{SCAN_DOWN, 16}}, 17, 16},
        {"17: Up from there keeps the window", 17, {{SCAN_DOWN, 16}, {SCAN_UP, 1}}, 16, 15},
        {"17: Up to row 1 and past moves the window up", 17, {{SCAN_DOWN, 16}, {SCAN_UP, 16}}, 1, 1},
        {"40: PgDn shows 16-31", 40, {{SCAN_PGDN, 1}}, 16, 1},
        {"40: PgDn twice shows 25-40", 40, {{SCAN_PGDN, 2}}, 31, 7},
        {"40: PgDn three times reaches 40", 40, {{SCAN_PGDN, 3}}, 40, 16},
        {"40: PgUp from 20 on row 16", 40, {{SCAN_DOWN, 19}, {SCAN_PGUP, 1}}, 5, 5},
        {"50: PgUp from 30 on row 3", 50, {{SCAN_DOWN, 42}, {SCAN_UP, 13}, {SCAN_PGUP, 1}}, 15, 3},
        {"50: PgUp from 30 on row 16", 50, {{SCAN_DOWN, 29}, {SCAN_PGUP, 1}}, 15, 15},
        {"50: PgUp from 10 on row 10", 50, {{SCAN_DOWN, 9}, {SCAN_PGUP, 1}}, 1, 1},
        {"50: PgDn to the end and Down there", 50, {{SCAN_PGDN, 4}, {SCAN_DOWN, 1}}, 50, 16},
    };
    int made = 0;
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(c.what);
        int files = c.entries - 2;
        if (files != made) {
            for (const auto& e : fs::directory_iterator(directory)) fs::remove(e.path());
            makeFiles(files);
            made = files;
        }
        startFreshEditor();
        std::vector<ScriptedKey> keys{extended(SCAN_F3)};
        for (auto [scan, times] : c.keys) {
            std::vector<ScriptedKey> more = repeated(scan, times);
            keys.insert(keys.end(), more.begin(), more.end());
        }
        scriptKeys(keys);
        runScript();
        expectWindow(files, c.selected, c.row);
    }
}

TEST_F(LoadDialogTest, EnteringDirectoriesAndLeavingWithEsc) {
    fs::create_directories(directory / "sub" / "deeper");
    writeHostFile("sub/B.TXT", "b");
    const std::string oldPath = pathString();
    const std::string oldRow24 = rowText(24);

    // "." lists the same directory again, highlight on entry 1.
    pressF3({ENTER_KEY});
    EXPECT_EQ(currentDirectory(), dosDirectory(directory));
    EXPECT_EQ(listRow(1), "\x10.");
    EXPECT_EQ(listRow(3), "\x10sub");
    EXPECT_EQ(barRow(), 1);
    EXPECT_FALSE(cursorVisible());

    // Into sub: its file first, then its directories.
    const std::initializer_list<ScriptedKey> intoSub = {extended(SCAN_DOWN), extended(SCAN_DOWN), ENTER_KEY};
    startFreshEditor();
    pressF3(intoSub);
    EXPECT_EQ(currentDirectory(), dosDirectory(directory / "sub"));
    EXPECT_EQ(listRow(1), "B.TXT");
    EXPECT_EQ(listRow(4), "\x10" "deeper");
    EXPECT_EQ(barRow(), 1);

    // ".." lists the parent, highlight on entry 1.
    startFreshEditor();
    scriptKeys({extended(SCAN_F3)});
    scriptKeys(intoSub);
    scriptKeys({extended(SCAN_DOWN), extended(SCAN_DOWN), ENTER_KEY});
    runScript();
    EXPECT_EQ(currentDirectory(), dosDirectory(directory));
    EXPECT_EQ(listRow(3), "\x10sub");
    EXPECT_EQ(listRow(4), "") << "nothing is left of the longer list before";
    EXPECT_EQ(barRow(), 1);

    // Into sub and out with Esc.
    startFreshEditor();
    pressF3({extended(SCAN_PGDN), ENTER_KEY, ESC_KEY});
    EXPECT_TRUE(cursorVisible());
    EXPECT_EQ(currentDirectory(), dosDirectory(directory / "sub")) << "the entered directory stays current";
    EXPECT_EQ(pathString(), oldPath);
    EXPECT_EQ(rowText(24), oldRow24);
    EXPECT_EQ(document(), "|");

    // Save still writes to the old path, not into sub.
    scriptText("kept");
    scriptKeys({extended(SCAN_F2)});
    runScript();
    EXPECT_EQ(readHostFile("NONAME.DOC"), "kept");
    EXPECT_FALSE(fs::exists(directory / "sub" / "NONAME.DOC"));
    expectStoreIntact();
}

TEST_F(LoadDialogTest, LoadingAFileAdoptsItsNameAndShowsIt) {
    fs::create_directory(directory / "sub");
    writeHostFile("sub/B.TXT", "first line\r\nsecond");
    setDocument({"old one", "old two", "old three"});
    const unsigned before = blocksAvailable();

    pressF3({extended(SCAN_PGDN), ENTER_KEY, ENTER_KEY});
    EXPECT_TRUE(cursorVisible());
    EXPECT_EQ(document(), "first line|second|");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fileName.name), 13), std::string("B.TXT\0\0\0\0\0\0\0\0", 13));
    const std::string expected = dosDirectory() + "\\sub\\B.TXT";
    EXPECT_EQ(pathText.length, expected.size() + 7);
    EXPECT_EQ(pathString(), expected + std::string(7, '\0'));
    std::string row24 = rowText(24);
    std::replace(row24.begin(), row24.end(), '\0', ' ');
    EXPECT_EQ(row24, expected + std::string(SCREEN_COLS - expected.size(), ' '));
    EXPECT_EQ(rowText(23, 53, 5), "2    ");
    EXPECT_EQ(rowText(23, 66, 5), "1    ");
    EXPECT_EQ(rowText(3, 0, 80), "first line" + std::string(70, ' ')) << "the box is gone, the window shows the file";
    EXPECT_EQ(rowText(4, 0, 6), "second");
    EXPECT_EQ(editor.lineNumber, 1);
    EXPECT_EQ(screen.cursorRow, 3);
    EXPECT_EQ(screen.cursorColumn, 0);
    EXPECT_EQ(blocksAvailable(), before + 1) << "three lines gave way to two; no entry block kept";
    expectStoreIntact();

    // F2 now writes to the loaded file.
    scriptText("X");
    scriptKeys({extended(SCAN_F2)});
    runScript();
    EXPECT_EQ(readHostFile("sub/B.TXT"), "Xirst line\r\nsecond");
}

TEST_F(LoadDialogTest, LongHostNameLoadsUnderItsAliasAndSavesBack) {
    writeHostFile("a file with a long name.text", "long\r\nname");
    pressF3();
    const std::string alias = listRow(1);
    EXPECT_LE(alias.size(), 12u);
    EXPECT_NE(alias.find('~'), std::string::npos) << alias;
    startFreshEditor();
    pressF3({ENTER_KEY});
    EXPECT_EQ(document(), "long|name|");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fileName.name)), alias);
    scriptText("a ");
    scriptKeys({extended(SCAN_F2)});
    runScript();
    EXPECT_EQ(readHostFile("a file with a long name.text"), "a ng\r\nname");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"a file with a long name.text"});
}

TEST_F(LoadDialogTest, FileThatCannotBeOpenedChangesNothing) {
    writeHostFile("SHUT.TXT", "never read");
    setDocument({"mine"});
    const std::string oldPath = pathString();
    const unsigned before = blocksAvailable();
    // Every open refused, even root's.
    FileGate gate;
    if (std::string why = gate.open(hostPath("SHUT.TXT"), FAN_OPEN_PERM); !why.empty())
        GTEST_SKIP() << "opens cannot be refused here (" << why << ")";
    gate.allow(0, FileGate::Then::Refuse);

    // Called directly, so that no repaint hides what the dialog left.
    scriptKeys({ENTER_KEY, ESC_KEY});
    runLoadDialog();
    EXPECT_TRUE(errorBannerShown());
    EXPECT_TRUE(cursorVisible());
    EXPECT_EQ(document(), "mine|");
    EXPECT_EQ(pathString(), oldPath);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fileName.name)), "NONAME.DOC");
    EXPECT_EQ(blocksAvailable(), before);
    expectStoreIntact();
}

TEST_F(LoadDialogTest, FileTooLargeForThePoolChangesNothing) {
    std::string big;
    for (int i = 0; i < 200; ++i) big += "line\r\n";
    writeHostFile("BIG.TXT", big);
    setDocument({"mine", "yours"});
    setPoolLimitForTests(150);
    const unsigned before = blocksAvailable();
    const std::string oldPath = pathString();

    scriptKeys({ENTER_KEY, ESC_KEY});
    runLoadDialog();
    EXPECT_TRUE(errorBannerShown());
    EXPECT_EQ(document(), "mine|yours|");
    EXPECT_EQ(pathString(), oldPath);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fileName.name)), "NONAME.DOC");
    EXPECT_EQ(blocksAvailable(), before);
    expectStoreIntact();
}

// The entry blocks are given back before the file is read, so a file that
// needs every block a document could have loads in a long directory.
TEST_F(LoadDialogTest, FileThatFillsThePoolLoadsWhateverTheDirectoryHolds) {
    const unsigned limit = 120;
    setPoolLimitForTests(limit);
    // The sentinels and line 1 hold three blocks; the rest is free.
    const unsigned lines = blocksAvailable() + 1;
    std::string fits;
    for (unsigned i = 1; i < lines; ++i) fits += "x\r\n";
    fits += "x";
    writeHostFile("A.TXT", fits);
    makeFiles(30);

    pressF3({ENTER_KEY});
    EXPECT_EQ(documentLines().size(), lines);
    EXPECT_EQ(blocksAvailable(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fileName.name)), "A.TXT");
    expectStoreIntact();
}

// Where the pool ends, the files are cut and the directories keep their
// room: the list still shows every way out, after the files that fitted.
TEST_F(LoadDialogTest, MoreEntriesThanFreeBlocksCutsTheFilesNotTheDirectories) {
    makeFiles(10);
    fs::create_directory(directory / "sub");
    setPoolLimitForTests(8);  // the sentinels and line 1 leave 5 blocks
    ASSERT_EQ(blocksToBorrow(), 5u);
    pressF3({extended(SCAN_PGDN)});
    const std::vector<std::string> shown = {"E01", "E02", "\x10.", "\x10..", "\x10sub"};
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(listRow(r), shown[r - 1]) << r;
    EXPECT_EQ(listRow(6), "");
    EXPECT_EQ(barRow(), 5);
    EXPECT_EQ(blocksToBorrow(), 0u);

    // Walking and paging the short list, then loading from it.
    writeHostFile("E02", "two");
    startFreshEditor();
    setPoolLimitForTests(8);
    pressF3({extended(SCAN_PGDN), extended(SCAN_DOWN), extended(SCAN_PGUP), extended(SCAN_DOWN), ENTER_KEY});
    EXPECT_EQ(document(), "two|");
    EXPECT_EQ(blocksToBorrow(), 5u) << "every entry block is back";
    expectStoreIntact();
}

// A document that fills the pool leaves the dialog only the blocks the
// document may never take: enough for "." and "..", and ".." leads out.
TEST_F(LoadDialogTest, ADocumentFillingThePoolStillListsTheWayOut) {
    fs::create_directory(directory / "sub");
    writeHostFile("sub/A.TXT", "a");
    setDocument({"keep", "me"});
    setPoolLimitForTests(MAX_POOL_BLOCKS);
    setPoolLimitForTests(MAX_POOL_BLOCKS - blocksAvailable());
    ASSERT_EQ(blocksAvailable(), 0u);
    changeDirectory("sub");
    ASSERT_EQ(currentDirectory(), dosDirectory(directory / "sub"));

    std::vector<std::string> inSub, outside;
    std::string outsideDirectory;
    auto rows = [] {
        std::vector<std::string> r;
        for (int i = 1; i <= 3; ++i) r.push_back(listRow(i));
        return r;
    };
    scriptKeys({extended(SCAN_F3)});
    scriptAction([&] { inSub = rows(); });
    scriptKeys({extended(SCAN_DOWN), ENTER_KEY});
    scriptAction([&] {
        outside = rows();
        outsideDirectory = currentDirectory();
    });
    scriptKeys({ESC_KEY});
    runScript();

    EXPECT_EQ(inSub, (std::vector<std::string>{"\x10.", "\x10..", ""})) << "no block is left for A.TXT";
    EXPECT_EQ(outsideDirectory, dosDirectory(directory));
    EXPECT_EQ(outside, (std::vector<std::string>{"\x10.", "\x10..", ""}));
    EXPECT_EQ(document(), "keep|me|");
    EXPECT_EQ(blocksAvailable(), 0u);
    EXPECT_EQ(blocksToBorrow(), BORROWERS_RESERVE) << "every entry block is back";
    expectStoreIntact();
}

TEST_F(LoadDialogTest, EmptyListShowsNoBarAndEnterOrEscCloses) {
    fs::create_directory(directory / "empty");
    mapDriveForTests('D', (directory / "empty").c_str());
    selectDrive(3);
    const unsigned before = blocksAvailable();
    pressF3({extended(SCAN_DOWN), extended(SCAN_PGDN), extended(SCAN_UP), extended(SCAN_PGUP)});
    EXPECT_EQ(barRow(), 0);
    for (int r = 1; r <= LIST_ROWS; ++r) EXPECT_EQ(listRow(r), "") << r;
    EXPECT_FALSE(cursorVisible());
    for (ScriptedKey closing : {ENTER_KEY, ESC_KEY}) {
        startFreshEditor();
        mapDriveForTests('D', (directory / "empty").c_str());
        selectDrive(3);
        pressF3({extended(SCAN_DOWN), extended(SCAN_PGDN), closing});
        EXPECT_TRUE(cursorVisible());
        EXPECT_EQ(rowText(5, 48, 1), " ") << "closed and repainted";
        EXPECT_EQ(blocksAvailable(), before);
    }
}

TEST_F(LoadDialogTest, OtherKeysAreIgnored) {
    makeFiles(3);
    pressF3({extended(SCAN_DOWN), typed('x'), extended(SCAN_F2), extended(SCAN_LEFT), typed('\t', SCAN_TAB)});
    expectWindow(3, 2, 2);
    EXPECT_EQ(document(), "|");
    EXPECT_FALSE(fs::exists(directory / "NONAME.DOC"));
}

TEST_F(LoadDialogTest, LoadNamedFileFailsOnAMissingNameAndChangesNothing) {
    setDocument({"mine"});
    const std::string oldPath = pathString();
    const uint8_t missing[13] = {'N', 'O', 'P', 'E', '.', 'T', 'X', 'T'};
    scriptKeys({ESC_KEY});
    EXPECT_FALSE(loadNamedFile(missing));
    EXPECT_TRUE(errorBannerShown());
    EXPECT_EQ(document(), "mine|");
    EXPECT_EQ(pathString(), oldPath);

    writeHostFile("HERE.TXT", "here");
    const uint8_t here[13] = {'H', 'E', 'R', 'E', '.', 'T', 'X', 'T'};
    EXPECT_TRUE(loadNamedFile(here));
    EXPECT_EQ(document(), "here|");
    EXPECT_EQ(pathString(), dosDirectory() + "\\HERE.TXT" + std::string(4, '\0'));
}

}  // namespace
