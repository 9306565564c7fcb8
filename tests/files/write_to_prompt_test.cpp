// The Write-to prompt and its input field, called as the File menu calls
// them, saving into a real directory.
#include "console/cp437.h"
#include "tests/files/file_fixture.h"

namespace {

namespace fs = std::filesystem;

// The box starts at row 5, column 5. The left border takes column 5 and a blank takes column 6, so
// the text begins at column 7. A full field of 28 characters ends at column 34, which leaves
// column 35 for the cursor, a blank at 36 and the right border at 37.
constexpr int FIELD_ROW = 6;
constexpr int FIELD_COLUMN = 7;

// Tests queue their keys first and then run the prompt, which reads them from the script.
// writeToName holds the field's text and pathText the path shown on row 24. Both outlive a prompt,
// so tests compare them before and after a run.
class WriteToTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        writeToName = FieldText{};  // it lives for the whole run
    }
    static std::string pathString() { return {reinterpret_cast<const char*>(pathText.text), pathText.length}; }
    static std::string field() { return {reinterpret_cast<const char*>(writeToName.text), writeToName.length}; }
    // The prompt with `text` typed and then `keys`.
    static void prompt(const std::string& text, std::initializer_list<ScriptedKey> keys) {
        // The text has to be queued before the keys: the script plays in order, and an Enter or
        // Esc in front would end the prompt before the text was typed.
        scriptText(text);
        scriptKeys(keys);
        runWriteToPrompt();
    }
};

TEST_F(WriteToTest, BoxAndEmptyField) {
    scriptKeys({ESC_KEY});
    runWriteToPrompt();
    // Code page 437 has one byte per glyph, so a row of 33 glyphs compares directly with the 33
    // screen cells from column 5 to column 37.
    const auto rows = {cp437<"┌────────── Write to ───────────╖">(), cp437<"│                               ║">(),
                       cp437<"╘═══════════════════════════════╝">()};
    int row = 5;
    for (const auto& r : rows) {
        EXPECT_EQ(rowText(row, 5, 33), std::string(r.begin(), r.end())) << row;
        for (int c = 5; c < 38; ++c) EXPECT_EQ(screen.cells[row][c].attr, ATTR_WRITE_TO_BOX) << row << "," << c;
        ++row;
    }
    EXPECT_EQ(rowText(5, 4, 1), " ");
    EXPECT_EQ(rowText(5, 38, 1), " ");
    EXPECT_EQ(screen.cursorRow, FIELD_ROW);
    EXPECT_EQ(screen.cursorColumn, FIELD_COLUMN);
    EXPECT_EQ(writeToName.length, 0);
}

// Each step runs editField by itself, without the box, on a row filled with '#'. A cell the field
// writes loses its '#', which shows both the text and exactly how far the field wrote.
TEST_F(WriteToTest, TypingBackspaceAndIgnoredKeys) {
    const std::string full = "abcdefghijklmnopqrstuvwxyz01";
    struct Step {
        const char* what;
        std::vector<ScriptedKey> keys;
        std::string text;
        int longest;  // characters the field held at most
    };
    std::vector<ScriptedKey> fullKeys;
    for (char c : full) fullKeys.push_back(typed(static_cast<uint8_t>(c)));
    std::vector<ScriptedKey> fullAndMore = fullKeys;
    fullAndMore.push_back(typed('X'));
    std::vector<ScriptedKey> fullThenBackspace = fullAndMore;
    fullThenBackspace.push_back(BACKSPACE_KEY);
    const Step steps[] = {
        {"28 characters fill the field; the 29th is ignored", fullAndMore, full, 28},
        {"Backspace takes the 28th", fullThenBackspace, full.substr(0, 27), 28},
        {"Backspace on an empty field", {BACKSPACE_KEY, BACKSPACE_KEY, typed('a'), BACKSPACE_KEY, BACKSPACE_KEY}, "", 1},
        {"extended keys, the grey block's among them, are ignored",
         {typed('a'), extended(SCAN_LEFT), extended(SCAN_HOME), extended(SCAN_F2), {{SCAN_LEFT, 0xE0}, 0},
          {{SCAN_DEL, 0xE0}, 0}, {{SCAN_END, 0xE0}, 0}, typed('b')},
         "ab", 2},
        {"a typed 0xE0 is a character", {typed('x'), typed(0xE0), typed('\t')}, "x\xE0\t", 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        writeToName = FieldText{};
        writeRun(FIELD_ROW, 0, textOf(cp437<"################################################">()), 0x0A);
        scriptKeys(s.keys);
        scriptKeys({ENTER_KEY});
        EXPECT_TRUE(editField(writeToName, FIELD_ROW, FIELD_COLUMN));
        EXPECT_EQ(field(), s.text);
        // A zero follows the text even when the field is full, so the buffer needs a 29th byte
        // behind its 28 characters.
        EXPECT_EQ(writeToName.text[writeToName.length], 0);
        const int end = FIELD_COLUMN + static_cast<int>(s.text.size());
        EXPECT_EQ(rowText(FIELD_ROW, FIELD_COLUMN, static_cast<int>(s.text.size())), s.text);
        // Example: 28 characters with one taken back leave 27, so end is 34 and written is 36.
        // Columns 34 and 35 must be blank, one erased by Backspace and one kept free after the
        // text, while column 36 still holds its '#'.
        const int written = FIELD_COLUMN + s.longest + 1;
        EXPECT_EQ(rowText(FIELD_ROW, end, written - end), std::string(static_cast<size_t>(written - end), ' '))
            << "the blank after the text, and what Backspace took is erased";
        EXPECT_EQ(rowText(FIELD_ROW, written, 1), "#") << "nothing after that is touched";
        EXPECT_EQ(rowText(FIELD_ROW, FIELD_COLUMN - 1, 1), "#") << "nothing before the field";
        EXPECT_EQ(screen.cursorRow, FIELD_ROW);
        EXPECT_EQ(screen.cursorColumn, end);
        EXPECT_EQ(screen.cells[FIELD_ROW][FIELD_COLUMN].attr, 0x0A) << "the cells keep their attribute";
    }
}

TEST_F(WriteToTest, EscKeepsTheTextForNextTimeAndSavesNothing) {
    const std::string oldPath = pathString();
    prompt("later.txt", {ESC_KEY});
    EXPECT_EQ(pathString(), oldPath);
    EXPECT_TRUE(directoryEntries().empty());
    EXPECT_EQ(field(), "later.txt");

    // The next prompt starts with it.
    scriptKeys({BACKSPACE_KEY, BACKSPACE_KEY, BACKSPACE_KEY, BACKSPACE_KEY, ENTER_KEY});
    // Four Backspaces take ".txt" off the text Esc left behind. The result is "later" only if the
    // prompt reopened with the old text and the cursor at its end.
    runWriteToPrompt();
    EXPECT_EQ(field(), "later");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"later"});
    EXPECT_EQ(pathString(), "later");
}

TEST_F(WriteToTest, ReopenedFieldShowsItsTextWithTheCursorAfterIt) {
    prompt("abc", {ESC_KEY});
    // Wiping the screen makes sure the text checked below was drawn by the second prompt and is
    // not left over from the first.
    resetScreen();
    scriptKeys({ESC_KEY});
    runWriteToPrompt();
    EXPECT_EQ(rowText(FIELD_ROW, FIELD_COLUMN, 4), "abc ");
    EXPECT_EQ(screen.cursorColumn, FIELD_COLUMN + 3);
}

TEST_F(WriteToTest, SavedNameBecomesThePathThatF2WritesTo) {
    setDocument({"one", "two"});
    const FileName before = fileName;
    prompt("notes.txt", {ENTER_KEY});
    // CR LF stands between lines and does not follow the last one, so two lines give one
    // separator.
    EXPECT_EQ(readHostFile("notes.txt"), "one\r\ntwo");
    EXPECT_EQ(pathText.length, 9);
    EXPECT_EQ(pathString(), "notes.txt");
    EXPECT_EQ(pathText.text[9], 0);
    EXPECT_EQ(rowText(24), "notes.txt" + std::string(SCREEN_COLS - 9, ' '));
    for (int c = 0; c < SCREEN_COLS; ++c) EXPECT_EQ(screen.cells[24][c].attr, ATTR_NAME_LINE) << c;
    EXPECT_EQ(std::memcmp(fileName.name, before.name, sizeof before.name), 0) << "the bare name is not changed";

    // Typing overwrites at the start of the document, so X turns "one" into "Xne". F2 must then
    // write to the name given in the prompt, or the directory would gain a second entry.
    scriptText("X");
    scriptKeys({extended(SCAN_F2)});
    dispatchScript();
    EXPECT_EQ(readHostFile("notes.txt"), "Xne\r\ntwo");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"notes.txt"});
}

TEST_F(WriteToTest, EmptyOrUncreatableNameShowsTheBannerAndKeepsThePath) {
    fs::create_directory(directory / "taken");
    writeHostFile("taken/inside", "x");
    // The four names fail for different reasons: no name at all, an existing directory, a missing
    // parent directory, and a drive that is not mapped.
    for (const std::string name : {"", "taken", "nowhere\\x.txt", "Q:x.txt"}) {
        SCOPED_TRACE(name);
        const std::string oldPath = pathString();
        writeToName = FieldText{};
        // Enter tries the save. Since that fails, the script needs one more key, the Esc, to get
        // out again.
        prompt(name, {ENTER_KEY, ESC_KEY});
        EXPECT_TRUE(errorBannerShown());
        EXPECT_EQ(pathString(), oldPath);
        EXPECT_EQ(field(), name);
    }
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"taken"});
    EXPECT_TRUE(fs::is_directory(directory / "taken"));
}

// Typed names are resolved like every other name: from the current
// directory, with either separator, a drive, "..", and aliases.
TEST_F(WriteToTest, TypedNamesResolveLikeEveryName) {
    fs::create_directories(directory / "sub" / "deeper");
    writeHostFile("a file with a long name.text", "old");
    setDocument({"text"});
    struct Case {
        std::string typed;
        fs::path written;
    };
    // C: is the whole host file system unless a test maps it, so "C:" before an absolute host
    // path, with its slashes turned round, is a full name for the editor.
    std::string drive = "C:" + directory.string();
    std::replace(drive.begin(), drive.end(), '/', '\\');
    // The last case goes through an alias: "a file with a long name.text" loses its spaces, keeps
    // six letters in upper case plus "~1", and its extension is cut to three. It has to overwrite
    // the existing file, so no new entry may appear.
    const Case cases[] = {
        {"sub\\one.txt", "sub/one.txt"},
        {"sub/deeper/two.txt", "sub/deeper/two.txt"},
        {drive + "\\three", "three"},
        {"sub\\..\\four", "four"},
        {"a name longer than twelve", "a name longer than twelve"},
        {"AFILEW~1.TEX", "a file with a long name.text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The field ignores characters past its limit. A long temporary directory would cut the
        // typed name short and make the later checks fail for a confusing reason, so the test
        // stops here instead.
        ASSERT_LE(c.typed.size(), FIELD_MAX);
        writeToName = FieldText{};
        prompt(c.typed, {ENTER_KEY});
        EXPECT_EQ(readHostFile(c.written), "text");
        EXPECT_EQ(pathString(), c.typed);
    }
    EXPECT_EQ(directoryEntries(),
              (std::vector<std::string>{"a file with a long name.text", "a name longer than twelve", "four", "sub",
                                        "three"}));

    // Relative to the current directory of the current drive.
    changeDirectory("sub");
    writeToName = FieldText{};
    prompt("five", {ENTER_KEY});
    EXPECT_EQ(readHostFile("sub/five"), "text");
}

// The typed name stays on row 24 as typed, but Save keeps writing the file
// it named when Write to saved there: entering another directory in the
// Load dialog (which stays current after Esc) or changing drive must not
// send Save to another file of that name.
TEST_F(WriteToTest, SaveWritesTheFileTheTypedNameNamedAfterDirectoryOrDriveChanges) {
    struct Case {
        std::string typed;
        fs::path written;  // below the case's root; typed from its a/
    };
    // The names are typed with a/ as the current directory of C:, and E: is mapped to the root of
    // the case. So "..\x.txt" lands in the root, and the E: name reaches a/ by an absolute path.
    const Case cases[] = {
        {"notes.txt", "a/notes.txt"},
        {"..\\x.txt", "x.txt"},
        {"C:notes.txt", "a/notes.txt"},
        {"E:\\a\\abs.txt", "a/abs.txt"},
    };
    enum class Move { LoadDialogEsc, DriveChange };
    struct Save {
        const char* what;
        std::vector<ScriptedKey> keys;
    };
    const Save saves[] = {
        {"F2", {extended(SCAN_F2)}},
        {"File -> Save", {extended(SCAN_F10), extended(SCAN_DOWN), ENTER_KEY}},
    };
    // Four names, two moves and two ways to save make 16 runs. The counter gives each its own
    // directory, so files of one run cannot satisfy or spoil the checks of another.
    int n = 0;
    for (const Case& c : cases)
        for (Move move : {Move::LoadDialogEsc, Move::DriveChange})
            for (const Save& save : saves) {
                SCOPED_TRACE(c.typed + (move == Move::DriveChange ? ", drive change, " : ", into b, ") + save.what);
                const fs::path root = directory / ("case" + std::to_string(++n));
                fs::create_directories(root / "a" / "b");
                fs::create_directories(root / "d");
                // What a Save resolving the name afresh would overwrite.
                for (const fs::path& theirs : {root / "a" / "b" / "notes.txt", root / "a" / "x.txt",
                                               root / "d" / "notes.txt"})
                    writeHostFile(theirs.lexically_relative(directory), "theirs");

                startFreshEditor();
                resetDosForTests();
                mapDriveForTests('D', (root / "d").c_str());
                mapDriveForTests('E', root.c_str());
                ASSERT_TRUE(enterHostDirectory((root / "a").c_str()));
                setDocument({"first"});
                writeToName = FieldText{};
                prompt(c.typed, {ENTER_KEY});
                // readHostFile and writeHostFile take paths relative to the fixture's directory,
                // so the absolute path is cut down to that form.
                const fs::path written = (root / c.written).lexically_relative(directory);
                ASSERT_EQ(readHostFile(written), "first");

                if (move == Move::LoadDialogEsc) {
                    // Files first, then ".", ".." and b, the last entry.
                    scriptKeys({extended(SCAN_F3), extended(SCAN_PGDN), ENTER_KEY, ESC_KEY});
                    runScript();
                    char current[HOST_PATH_SIZE];
                    ASSERT_TRUE(hostPathOf("x", current));
                    EXPECT_EQ(std::string(current), (root / "a" / "b" / "x").string()) << "b is current";
                } else {
                    // Drives count from A: as 0, so 3 is D:, whose notes.txt a freshly resolved
                    // "notes.txt" would hit.
                    selectDrive(3);
                    ASSERT_EQ(getCurrentDrive(), 3);
                }
                scriptText("X");
                scriptKeys(save.keys);
                runScript();

                EXPECT_EQ(readHostFile(written), "Xirst") << "the typed X replaced the f";
                EXPECT_EQ(pathString(), c.typed);
                EXPECT_EQ(rowText(24), c.typed + std::string(SCREEN_COLS - c.typed.size(), ' '));
                for (const fs::path& theirs : {root / "a" / "b" / "notes.txt", root / "a" / "x.txt",
                                               root / "d" / "notes.txt"})
                    EXPECT_EQ(readHostFile(theirs.lexically_relative(directory)), "theirs") << theirs;
                // One entry is the planted file alone, so a Save that created some other file in b
                // or d shows up here.
                for (const fs::path& other : {root / "a" / "b", root / "d"})
                    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1) << other;
            }
}

// A load, or a path composed afresh, ends what Write to set: Save then
// writes the loaded file.
TEST_F(WriteToTest, LoadingAFileEndsTheTypedName) {
    fs::create_directory(directory / "b");
    writeHostFile("b/B.TXT", "bb");
    setDocument({"first"});
    prompt("notes.txt", {ENTER_KEY});
    changeDirectory("b");
    const uint8_t name[13] = {'B', '.', 'T', 'X', 'T'};
    ASSERT_TRUE(loadNamedFile(name));
    // Going back up makes "B.TXT" name nothing in the current directory. Save must still reach
    // b/B.TXT, where the file was loaded from, and the directory listing at the end shows that no
    // second B.TXT was made.
    changeDirectory("..");
    scriptText("X");
    scriptKeys({extended(SCAN_F2)});
    runScript();
    EXPECT_EQ(readHostFile("b/B.TXT"), "Xb");
    EXPECT_EQ(readHostFile("notes.txt"), "first");
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"b", "notes.txt"}));
}

}  // namespace
