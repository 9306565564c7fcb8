// Idle snapshots, written for real into a scratch state directory through
// the idle hook as the key source runs it in a pause.
#include <sys/stat.h>

#include <algorithm>
#include <utime.h>

#include "main_loop/command_line.h"
#include "main_loop/main_loop.h"
#include "tests/files/own_places_fixture.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

class SnapshotTest : public OwnPlacesTest {
protected:
    void SetUp() override {
        OwnPlacesTest::SetUp();
        setIdleHook(takeSnapshot, 2000);
    }
    void TearDown() override {
        removeSnapshot();
        OwnPlacesTest::TearDown();
    }
    static void keys(std::initializer_list<ScriptedKey> k) {
        scriptKeys(k);
        dispatchScript();
    }
    static void typeThenPause(const std::string& text) {
        scriptText(text);
        scriptKeys({IDLE_PAUSE});
        dispatchScript();
    }
    // The snapshots among the kept copies.
    static std::vector<KeptCopy> snapshots() {
        std::vector<KeptCopy> all, out;
        EXPECT_TRUE(listKeptCopies(all));
        for (const KeptCopy& c : all)
            if (c.kind == CopyKind::Snapshot && !c.unfinished) out.push_back(c);
        return out;
    }
    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(SnapshotTest, APauseAfterAChangeKeepsTheDocumentInTheStateDirectoryOnly) {
    typeThenPause("hello");
    std::vector<KeptCopy> found = snapshots();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(std::string(found[0].document), hostPath("NONAME.DOC"));
    EXPECT_EQ(contents(found[0].path), "hello");
    EXPECT_EQ(modeOf(found[0].path), 0600u);
    EXPECT_EQ(modeOf(stateDirectoryPath()), 0700u);
    EXPECT_EQ(fs::path(found[0].path).parent_path(), stateDirectoryPath());
    EXPECT_EQ(entriesBelow(directory).size(), 1u) << "nothing beside the document, no temporary file";

    // Later changes replace it: one snapshot per process.
    scriptKeys({extended(SCAN_END), extended(SCAN_INS), ENTER_KEY});
    typeThenPause("two");
    found = snapshots();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(contents(found[0].path), "hello\r\ntwo");
}

TEST_F(SnapshotTest, NoChangeSinceTheLastSaveOrSnapshotWritesNone) {
    keys({IDLE_PAUSE});
    EXPECT_TRUE(snapshots().empty()) << "just started";
    keys({typed('a'), extended(SCAN_F2), IDLE_PAUSE, extended(SCAN_DOWN), IDLE_PAUSE});
    EXPECT_TRUE(snapshots().empty()) << "saved, then only moved";

    typeThenPause("b");
    ASSERT_EQ(snapshots().size(), 1u);
    // What the snapshot holds is not written again.
    fs::remove(snapshots()[0].path);
    keys({extended(SCAN_HOME), IDLE_PAUSE});
    EXPECT_TRUE(snapshots().empty());
}

TEST_F(SnapshotTest, ASuccessfulSaveRemovesItAndAFailedOneKeepsIt) {
    typeThenPause("draft");
    ASSERT_EQ(snapshots().size(), 1u);
    fs::create_directory(hostPath("folder"));
    currentFileIs(directory, "folder");  // a save there fails
    keys({extended(SCAN_F2), ESC_KEY});
    EXPECT_TRUE(documentModified());
    ASSERT_EQ(snapshots().size(), 1u) << "a failed save";

    currentFileIs(directory, "DRAFT.TXT");
    keys({extended(SCAN_F2)});
    EXPECT_EQ(readHostFile("DRAFT.TXT"), "draft");
    EXPECT_TRUE(snapshots().empty()) << "a save";
    EXPECT_EQ(entriesBelow(directory), (std::vector<std::string>{"DRAFT.TXT"}));
}

// Exit, New and a load over a changed document ask nothing, and throw
// nothing away: what the document held is kept in a snapshot that no later
// one replaces, and Exit says so under its farewell.
TEST_F(SnapshotTest, ExitNewAndALoadKeepWhatTheyLeaveBehind) {
    const ScriptedKey F10 = extended(SCAN_F10), DOWN = extended(SCAN_DOWN);
    auto held = [&] {
        std::vector<std::string> texts;
        for (const KeptCopy& c : snapshots()) texts.push_back(contents(c.path));
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    // New straight after typing, no pause: kept all the same.
    scriptText("thrown away");
    keys({F10, DOWN, DOWN, DOWN, ENTER_KEY});
    EXPECT_FALSE(documentModified()) << "New";
    EXPECT_EQ(held(), Lines{"thrown away"});
    // The next document's snapshot takes no earlier one's place.
    typeThenPause("next");
    EXPECT_EQ(held(), (Lines{"next", "thrown away"}));
    // A load over a change.
    writeHostFile("OTHER.TXT", "other");
    scriptText("!");
    dispatchScript();
    const uint8_t other[13] = "OTHER.TXT";
    ASSERT_TRUE(loadNamedFile(other));
    EXPECT_EQ(held(), (Lines{"next!", "thrown away"}));
    // Exit over a change: a line for standard error, after the farewell.
    scriptText("an");
    scriptKeys({F10, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER_KEY});
    std::string row24 = rowText(24);
    row24.erase(row24.find_last_not_of(std::string(" \0", 2)) + 1);
    EXPECT_THROW(runMainLoop(), ProcessExited);
    EXPECT_EQ(held(), (Lines{"anher", "next!", "thrown away"}));
    EXPECT_EQ(exitNote,
              "quire: the changes to " + row24 + " that were not saved are kept; quire --recover lists them\n");
    EXPECT_EQ(farewellText, "Thanks for Using this Editor !!! ");
    EXPECT_EQ(entriesBelow(directory).size(), 4u) << "nothing written beside the documents, OTHER.TXT untouched";
    EXPECT_EQ(readHostFile("OTHER.TXT"), "other");
}

// A document taken from a kept copy (quire --recover N) is held by that
// copy until it changes: a pause, Exit or New then write no second copy
// of it, so looking at a copy and leaving adds nothing to the list. A
// change is snapshotted as any other, and the copy stays until a save.
TEST_F(SnapshotTest, ACopyTakenBackIsNotKeptTwice) {
    const ScriptedKey F10 = extended(SCAN_F10), DOWN = extended(SCAN_DOWN);
    fs::create_directories(stateDirectoryPath());
    const std::string document = hostPath("NOTES.TXT");
    const std::string copy = (stateDirectoryPath() / (escapedPath(document) + "@7-7")).string();
    auto kept = [] {
        std::vector<KeptCopy> all;
        EXPECT_TRUE(listKeptCopies(all));
        std::vector<std::string> texts;
        for (const KeptCopy& c : all) texts.push_back(contents(c.path));
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    auto startFromCopy = [&] {
        CommandLine line{"quire", StartAction::Edit, document.c_str(), 0, false, false, false, false, 0, copy.c_str()};
        ASSERT_TRUE(prepareEditor(line));
        openStartFile(line);
    };
    std::ofstream(copy, std::ios::binary) << "kept text";
    for (const char* leaving : {"Exit", "New"}) {
        SCOPED_TRACE(leaving);
        startFromCopy();
        keys({IDLE_PAUSE, extended(SCAN_DOWN), IDLE_PAUSE});
        EXPECT_EQ(kept(), Lines{"kept text"}) << "a pause";
        if (std::string(leaving) == "Exit") {
            std::string row24 = rowText(24);
            row24.erase(row24.find_last_not_of(std::string(" \0", 2)) + 1);
            scriptKeys({F10, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER_KEY});
            EXPECT_THROW(runMainLoop(), ProcessExited);
            EXPECT_EQ(exitNote,
                      "quire: the changes to " + row24 + " that were not saved are kept; quire --recover lists them\n");
        } else {
            keys({F10, DOWN, DOWN, DOWN, ENTER_KEY});
        }
        EXPECT_EQ(kept(), Lines{"kept text"});
    }
    startFromCopy();
    typeThenPause("X");
    EXPECT_EQ(kept(), (Lines{"Xept text", "kept text"})) << "a change";
}

// Where no snapshot can be written (here the state directory would have to
// be made under a file), New and Exit still throw nothing away: a recovery
// file keeps the changes, as on a hang-up, and Exit says where.
TEST_F(SnapshotTest, WhereNoSnapshotCanBeWrittenARecoveryFileKeepsTheChanges) {
    const ScriptedKey F10 = extended(SCAN_F10), DOWN = extended(SCAN_DOWN);
    writeHostFile("not-a-directory", "");
    setenv("XDG_STATE_HOME", hostPath("not-a-directory/state").c_str(), 1);
    scriptText("by New");
    keys({F10, DOWN, DOWN, DOWN, ENTER_KEY});
    EXPECT_FALSE(documentModified()) << "New";
    EXPECT_EQ(readHostFile("NONAME.DOC.save"), "by New");

    scriptText("by Exit");
    scriptKeys({F10, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER_KEY});
    std::string row24 = rowText(24);
    row24.erase(row24.find_last_not_of(std::string(" \0", 2)) + 1);
    EXPECT_THROW(runMainLoop(), ProcessExited);
    EXPECT_EQ(readHostFile("NONAME.DOC.save2"), "by Exit");
    EXPECT_EQ(exitNote, "quire: the changes to " + row24 + " that were not saved are kept in " +
                            hostPath("NONAME.DOC.save2") + "\n");
}

TEST_F(SnapshotTest, NothingUnsavedNothingKeptNothingSaid) {
    const ScriptedKey F10 = extended(SCAN_F10), DOWN = extended(SCAN_DOWN);
    typeThenPause("saved");
    keys({extended(SCAN_F2)});
    scriptKeys({F10, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER_KEY});
    EXPECT_THROW(runMainLoop(), ProcessExited);
    EXPECT_TRUE(snapshots().empty());
    EXPECT_EQ(exitNote, "");
}

TEST_F(SnapshotTest, DocumentsOfOneNameInTwoDirectoriesGetTwoNames) {
    for (const char* d : {"a", "b"}) fs::create_directory(directory / d);
    currentFileIs(directory / "a", "NOTES.TXT");
    typeThenPause("in a");
    std::vector<KeptCopy> first = snapshots();
    ASSERT_EQ(first.size(), 1u);
    currentFileIs(directory / "b", "NOTES.TXT");
    typeThenPause(" and b");
    std::vector<KeptCopy> second = snapshots();
    ASSERT_EQ(second.size(), 1u) << "the one for a is this process's older one";
    EXPECT_NE(std::string(first[0].path), std::string(second[0].path));
    EXPECT_EQ(std::string(first[0].document), (directory / "a" / "NOTES.TXT").string());
    EXPECT_EQ(std::string(second[0].document), (directory / "b" / "NOTES.TXT").string());
}

// The hook may run while the ERROR banner, or a dialog, waits for a key
// in the middle of a command.
TEST_F(SnapshotTest, TheHookLeavesTheEditorAsItFoundIt) {
    Lines lines;
    for (int i = 1; i <= 40; ++i) lines.push_back("line " + std::to_string(i) + std::string(40, '.'));
    setDocument(lines);
    locateLine(17);
    loadWorkingLine();
    workingLine.text[0] = 'Z';
    workingLine.length = 3;
    const WorkingLine line = workingLine;
    const LinePosition position = linePosition;
    takeSnapshot();
    EXPECT_EQ(std::memcmp(&workingLine, &line, sizeof line), 0);
    EXPECT_EQ(linePosition.current, position.current);
    EXPECT_EQ(linePosition.previous, position.previous);
    ASSERT_EQ(snapshots().size(), 1u);

    // A full pool: the banner waits, the pause comes, the key ends it.
    startFreshEditor();
    setIdleHook(takeSnapshot, 2000);
    setDocument({std::string(27, 'q')});
    editor.insertMode = true;
    editor.column = 28;
    setPoolLimitForTests(MAX_POOL_BLOCKS);
    setPoolLimitForTests(MAX_POOL_BLOCKS - blocksAvailable());
    keys({typed('x'), IDLE_PAUSE, ESC_KEY});
    EXPECT_EQ(documentLines(), Lines{std::string(27, 'q')});
    EXPECT_EQ(contents(snapshots()[0].path), std::string(27, 'q'));
    EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
}

TEST_F(SnapshotTest, TheListIsNewestFirstWithFullNamesAndSkipsOtherFiles) {
    fs::create_directory(directory / "older place");
    currentFileIs(directory / "older place", "OLD.TXT");
    typeThenPause("old");
    const fs::path mine = snapshots()[0].path;
    // As another process (mark 1-1) would have left it, an hour older.
    const std::string name = mine.filename().string();
    const fs::path other = stateDirectoryPath() / (name.substr(0, name.rfind('@')) + "@1-1");
    fs::copy_file(mine, other);
    const utimbuf anHourAgo{time(nullptr) - 3600, time(nullptr) - 3600};
    ASSERT_EQ(utime(other.c_str(), &anHourAgo), 0);
    currentFileIs(directory, "NEW.TXT");
    typeThenPause("new");
    for (const char* foreign : {"notes.txt", "x@y", "%2Fa@1-", "%ZZ@1-1"})
        std::ofstream(stateDirectoryPath() / foreign) << "?";

    std::vector<KeptCopy> found = snapshots();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(std::string(found[0].document), hostPath("NEW.TXT"));
    EXPECT_EQ(std::string(found[1].document), (directory / "older place" / "OLD.TXT").string());
    EXPECT_EQ(fs::path(found[1].path), other);
    EXPECT_GT(found[0].modified, found[1].modified);
}

TEST_F(SnapshotTest, APathTooLongForOneNameKeepsItsEnd) {
    fs::path deep = directory;
    for (int level = 0; level < 4; ++level) deep /= std::string(60, static_cast<char>('a' + level)) + " dir";
    fs::create_directories(deep);
    fs::current_path(deep);
    resetDosForTests();
    buildPath();
    typeThenPause("deep");
    std::vector<KeptCopy> found = snapshots();
    ASSERT_EQ(found.size(), 1u);
    const std::string document = found[0].document;
    EXPECT_EQ(document.substr(0, 3), "...");
    const std::string whole = (deep / "NONAME.DOC").string();
    EXPECT_EQ(whole.substr(whole.size() - (document.size() - 3)), document.substr(3));
    EXPECT_GT(document.size(), 60u);
    EXPECT_LE(fs::path(found[0].path).filename().string().size(), 255u);
    EXPECT_EQ(contents(found[0].path), "deep");
}

TEST_F(SnapshotTest, TheStateDirectoryFollowsTheConventionAndStaysPrivate) {
    // A relative XDG_STATE_HOME is ignored: the home's .local/state is used.
    setenv("HOME", (directory / "home").c_str(), 1);
    setenv("XDG_STATE_HOME", "relative/state", 1);
    char path[HOST_PATH_SIZE];
    ASSERT_TRUE(stateDirectory(path));
    EXPECT_EQ(std::string(path), (directory / "home" / ".local" / "state" / "quire").string());
    EXPECT_EQ(modeOf(directory / "home" / ".local"), 0700u);
    // One left open to others is closed.
    fs::permissions(path, static_cast<fs::perms>(0755));
    ASSERT_TRUE(stateDirectory(path));
    EXPECT_EQ(modeOf(path), 0700u);
    // One that belongs to someone else is not used.
    ASSERT_EQ(chown(path, 65534, 65534), 0);
    EXPECT_FALSE(stateDirectory(path));
    typeThenPause("x");
    std::vector<KeptCopy> none;
    EXPECT_FALSE(listKeptCopies(none));
    EXPECT_EQ(entriesBelow(directory / "home").size(), 0u);
}

// Root with another user's home (sudo -E): a state directory made there
// would be root's, and that user's own quire could use it no more. Neither
// the editor nor a crash handler makes one inside another user's directory.
TEST_F(SnapshotTest, NoStateDirectoryIsMadeInAnotherUsersHome) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a directory to another user needs root";
    const fs::path home = directory / "ann";
    fs::create_directory(home);
    ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    char path[HOST_PATH_SIZE];
    EXPECT_FALSE(stateDirectory(path));
    SignalSafeFile file;
    EXPECT_FALSE(createFileFromSignal(file, (home / ".local/state/quire").c_str(), "NONAME.DOC.save"));
    closeFromSignal(file);
    EXPECT_FALSE(fs::exists(home / ".local"));
}

}  // namespace
