// The recovery file, written for real into scratch directories: whole or
// absent, never over anything, and only for changes not saved.
#include <sys/resource.h>

#include <csignal>

#include "console/termination.h"
#include "tests/files/own_places_fixture.h"
// After the store's header: it defines a BLOCK_SIZE of its own.
#include <sys/mount.h>

namespace fs = std::filesystem;

namespace {

class RecoveryWrite : public OwnPlacesTest {
protected:
    // Types the lines in insert mode, where Enter splits.
    static void type(std::initializer_list<const char*> lines) {
        scriptKeys({extended(SCAN_INS)});
        bool first = true;
        for (const char* line : lines) {
            if (!first) scriptKeys({ENTER_KEY});
            scriptText(line);
            first = false;
        }
        dispatchScript();
    }
    static RecoveryOutcome recover(std::string& writtenTo) {
        char used[HOST_PATH_SIZE] = {};
        RecoveryOutcome outcome = writeRecoveryFile(used);
        writtenTo = used;
        return outcome;
    }
    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool anyRecoveryFile() const {
        for (const std::string& e : entriesBelow(directory))
            if (e.find(".save") != std::string::npos) return true;
        return false;
    }
};

TEST_F(RecoveryWrite, NothingUnsavedWritesNothing) {
    struct Case {
        const char* what;
        std::vector<ScriptedKey> keys;
    } cases[] = {
        {"just started", {}},
        {"typed, then saved", {typed('a'), typed('b'), extended(SCAN_F2)}},
        {"typed, then saved, then moved about", {typed('a'), extended(SCAN_F2), extended(SCAN_HOME), extended(SCAN_INS)}},
        {"changed back to one empty line", {typed('a'), BACKSPACE_KEY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startFreshEditor();
        scriptKeys(c.keys);
        dispatchScript();
        std::string used;
        EXPECT_EQ(recover(used), RecoveryOutcome::NotNeeded);
        EXPECT_FALSE(anyRecoveryFile());
    }
    // A change after the save is one again.
    scriptKeys({typed('a'), extended(SCAN_F2), typed('b')});
    dispatchScript();
    std::string used;
    EXPECT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(contents(used), "ab");
}

TEST_F(RecoveryWrite, TheDocumentGoesBesideTheFileWholeAndForItsOwnerAlone) {
    type({"first", "", "third line"});
    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(used, hostPath("NONAME.DOC.save")) << "the full path is named";
    EXPECT_EQ(contents(used), "first\r\n\r\nthird line");
    EXPECT_EQ(modeOf(used), 0600u);
    EXPECT_EQ(entriesBelow(directory), std::vector<std::string>{"NONAME.DOC.save"})
        << "no temporary file left, the document's own file untouched";
}

TEST_F(RecoveryWrite, TakenNamesAreKeptAndEachPlaceTriesSave2ToSave9) {
    fs::create_directory(directory / "sub");
    currentFileIs(directory / "sub", "NOTES.TXT");
    std::ofstream(directory / "sub" / "NOTES.TXT.save") << "older";
    type({"new text"});
    // Beside the file first, then the working directory, the state
    // directory and the temporary directory, each through all nine names.
    // In the state directory the name holds the document's whole path.
    std::vector<fs::path> expected;
    for (const fs::path& place : {directory / "sub", directory, stateDirectoryPath(), temporary}) {
        const std::string base =
            place == stateDirectoryPath() ? escapedPath((directory / "sub" / "NOTES.TXT").string()) : "NOTES.TXT";
        for (int n = 1; n <= 9; ++n)
            if (place != directory / "sub" || n > 1)
                expected.push_back(place / (base + ".save" + (n > 1 ? std::to_string(n) : "")));
    }
    for (const fs::path& name : expected) {
        std::string used;
        ASSERT_EQ(recover(used), RecoveryOutcome::Written) << name;
        EXPECT_EQ(used, name.string());
        EXPECT_EQ(contents(name), "new text");
    }
    std::string used;
    EXPECT_EQ(recover(used), RecoveryOutcome::Failed);
    EXPECT_EQ(used, "");
    EXPECT_EQ(contents(directory / "sub" / "NOTES.TXT.save"), "older");
    EXPECT_EQ(entriesBelow(directory).size(), expected.size() + 1);
}

// A name typed in Write to names the file it named then, wherever the
// user has gone since; its recovery file goes beside that file.
TEST_F(RecoveryWrite, AfterWriteToTheDocumentGoesBesideTheFileWrittenTo) {
    fs::create_directory(directory / "sub");
    writeToName = FieldText{};
    scriptText("notes.txt");
    scriptKeys({ENTER_KEY});
    runWriteToPrompt();
    changeDirectory("sub");
    type({"later"});
    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(used, hostPath("notes.txt.save"));
    EXPECT_EQ(contents(used), "later");
    EXPECT_TRUE(fs::is_empty(directory / "sub"));
}

// A directory too deep to be said in 64 bytes leaves the path empty; the
// recovery file then goes under the file's own name in the working
// directory, never under a name made of ".save" alone.
TEST_F(RecoveryWrite, AnEmptyPathSendsItToTheFilesNameInTheWorkingDirectory) {
    fs::path deep = directory;
    for (int level = 0; level < 7; ++level) deep /= "a directory name too long " + std::to_string(level);
    fs::create_directories(deep);
    fs::current_path(deep);
    resetDosForTests();
    buildPath();
    ASSERT_EQ(pathText.length, 0) << "the directory must be one that cannot be said";
    type({"word"});
    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(used, (deep / "NONAME.DOC.save").string());
    EXPECT_EQ(contents(deep / "NONAME.DOC.save"), "word");
    EXPECT_EQ(entriesBelow(deep).size(), 1u);
}

TEST_F(RecoveryWrite, ADirectoryThatIsGoneSendsItToTheWorkingDirectory) {
    currentFileIs(directory / "gone", "A.TXT");
    type({"kept"});
    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(used, hostPath("A.TXT.save"));
    EXPECT_EQ(contents(used), "kept");
}

// A small tmpfs filled to the last byte: each place in turn is moved onto
// it, and the document goes to the next one, leaving no empty or partial
// file behind.
TEST_F(RecoveryWrite, AFullFileSystemLeavesNothingAndTheNextPlaceTakesIt) {
    const fs::path full = directory / "full";
    fs::create_directory(full);
    if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{full};
    {
        std::ofstream filler(full / "filler", std::ios::binary);
        std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    for (const char* d : {"doc", "work", "state", "tmp"}) fs::create_directory(full / d);
    currentFileIs(full / "doc", "NOTES.TXT");
    type({"a word"});

    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(used, hostPath("NOTES.TXT.save")) << "the working directory";
    fs::remove(used);

    fs::current_path(full / "work");
    resetDosForTests();
    currentFileIs(full / "doc", "NOTES.TXT");
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(used, (stateDirectoryPath() / (escapedPath((full / "doc" / "NOTES.TXT").string()) + ".save")).string());
    EXPECT_EQ(modeOf(stateDirectoryPath()), 0700u);
    EXPECT_EQ(modeOf(used), 0600u);
    std::vector<KeptCopy> listed;
    ASSERT_TRUE(listKeptCopies(listed));
    ASSERT_EQ(listed.size(), 1u) << "--recover lists it, with its document";
    EXPECT_EQ(listed[0].kind, CopyKind::RecoveryFile);
    EXPECT_EQ(std::string(listed[0].document), (full / "doc" / "NOTES.TXT").string());
    fs::remove(used);

    setenv("XDG_STATE_HOME", (full / "state").c_str(), 1);
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(used, (temporary / "NOTES.TXT.save").string());
    EXPECT_EQ(contents(used), "a word");
    fs::remove(used);

    setenv("TMPDIR", (full / "tmp").c_str(), 1);
    EXPECT_EQ(recover(used), RecoveryOutcome::Failed);
    EXPECT_EQ(entriesBelow(full), std::vector<std::string>{"full/filler"}) << "no empty recovery file anywhere";
    EXPECT_FALSE(anyRecoveryFile());
}

// Where no tmpfs can be mounted a file size limit makes every write fail
// the same way.
TEST_F(RecoveryWrite, WritesThatFailEverywhereLeaveNoFileAnywhere) {
    type({std::string(200, 'x').c_str(), "more"});
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string used;
    RecoveryOutcome outcome = recover(used);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(outcome, RecoveryOutcome::Failed);
    EXPECT_FALSE(anyRecoveryFile());
    EXPECT_EQ(entriesBelow(temporary).size(), 0u) << "no temporary file left";
}

// After a crash, from the handler: what the store holds goes to the state
// directory under the document's escaped path, never what the working
// line holds half stored.
TEST_F(RecoveryWrite, ACrashKeepsWhatTheStoreHoldsInTheStateDirectory) {
    fs::create_directory(directory / "docs");
    currentFileIs(directory / "docs", "NOTES.TXT");
    prepareCrashCopy();
    type({"first", "second"});
    // A command caught half done: the working line changed, not stored.
    locateLine(1);
    loadWorkingLine();
    workingLine.text[0] = 'X';
    char report[TERMINATION_REPORT_SIZE];
    keepDocumentAfterCrash("quire", report);
    const fs::path kept = stateDirectoryPath() / (escapedPath((directory / "docs" / "NOTES.TXT").string()) + ".save");
    EXPECT_EQ(contents(kept), "first\r\nsecond");
    EXPECT_EQ(modeOf(kept), 0600u);
    EXPECT_EQ(std::string(report), "quire: the document was saved in " + kept.string() + "\n");
    // Never over a copy already there; the next number instead.
    keepDocumentAfterCrash("quire", report);
    EXPECT_EQ(contents(kept.string() + "2"), "first\r\nsecond");
    EXPECT_EQ(contents(kept), "first\r\nsecond");
    EXPECT_EQ(entriesBelow(directory / "docs").size(), 0u) << "nothing beside the document, no temporary";
    std::vector<KeptCopy> listed;
    ASSERT_TRUE(listKeptCopies(listed));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(std::string(listed[0].document), (directory / "docs" / "NOTES.TXT").string());

    // In the document's own format, as a save would write it.
    setDocument({"caf\x82", "\xdb"});
    documentFormat = DocumentFormat{TextEncoding::Utf8, true};
    markDocumentModified();
    keepDocumentAfterCrash("quire", report);
    EXPECT_EQ(contents(kept.string() + "3"), "caf\xc3\xa9\n\xe2\x96\x88");
}

TEST_F(RecoveryWrite, ACrashAfterARenameOrWithNothingToKeep) {
    currentFileIs(directory, "NOTES.TXT");
    prepareCrashCopy();
    char report[TERMINATION_REPORT_SIZE];
    keepDocumentAfterCrash("quire", report);
    EXPECT_STREQ(report, "") << "nothing changed";
    EXPECT_FALSE(fs::exists(stateDirectoryPath()) && !fs::is_empty(stateDirectoryPath()));

    // Named otherwise since it was worked out: the file's name alone, which
    // names no other file's copy.
    type({"text"});
    currentFileIs(directory, "OTHER.TXT");
    keepDocumentAfterCrash("quire", report);
    EXPECT_EQ(contents(stateDirectoryPath() / "OTHER.TXT.save"), "text");
    std::vector<KeptCopy> listed;
    ASSERT_TRUE(listKeptCopies(listed));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].documentKnown);

    // No state directory to be had: said, nothing written anywhere.
    writeHostFile("plain", "x");
    setenv("XDG_STATE_HOME", hostPath("plain").c_str(), 1);
    prepareCrashCopy();
    keepDocumentAfterCrash("quire", report);
    EXPECT_STREQ(report, "quire: the document could not be saved: its changes since the last save are lost\n");
    EXPECT_FALSE(anyRecoveryFile() && fs::exists(directory / "NOTES.TXT.save"));
}

}  // namespace
