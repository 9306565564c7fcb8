// The list of kept copies: every copy of unsaved text in the state
// directory, with its document, newest first.
#include <utime.h>

#include <fstream>

#include "console/termination.h"
#include "main_loop/kept_copies_command.h"
#include "main_loop/main_loop.h"
#include "tests/files/own_places_fixture.h"

namespace fs = std::filesystem;

namespace {

class KeptCopies : public OwnPlacesTest {
protected:
    void SetUp() override {
        OwnPlacesTest::SetUp();
        char path[HOST_PATH_SIZE];
        ASSERT_TRUE(stateDirectory(path));
    }
    void TearDown() override {
        removeSnapshot();
        OwnPlacesTest::TearDown();
    }
    // A file in the state directory, `age` seconds old.
    void plant(const std::string& name, int age) const {
        const fs::path p = stateDirectoryPath() / name;
        std::ofstream(p) << name;
        const utimbuf when{time(nullptr) - age, time(nullptr) - age};
        ASSERT_EQ(utime(p.c_str(), &when), 0);
    }
    static std::vector<KeptCopy> copies() {
        std::vector<KeptCopy> out;
        EXPECT_TRUE(listKeptCopies(out));
        return out;
    }
};

TEST_F(KeptCopies, EveryKindIsListedWithItsDocumentNewestFirst) {
    const std::string notes = "/home/ann/docs/NOTES.TXT", odd = "/tmp/a \x1b[2J/x.save";
    const std::string N = escapedPath(notes), O = escapedPath(odd);
    struct Case {
        std::string name;
        int age;
        CopyKind kind;
        bool unfinished;
        std::string document;
        bool known;
    } cases[] = {
        {N + "@4242-1766398500", 10, CopyKind::Snapshot, false, notes, true},
        {N + ".save", 20, CopyKind::RecoveryFile, false, notes, true},
        {O + ".save9", 30, CopyKind::RecoveryFile, false, odd, true},
        {O + "@1-2", 40, CopyKind::Snapshot, false, odd, true},
        {N + "@4242-1766398500-3", 45, CopyKind::Snapshot, false, notes, true},
        {".quire-AbC123-" + N + "@77-1", 50, CopyKind::Snapshot, true, notes, true},
        {".quire-Zz0987-" + N + ".save", 60, CopyKind::RecoveryFile, true, notes, true},
        {".quire-Xy9876-" + N + ".old", 70, CopyKind::OldBytes, false, notes, true},
        // A path cut to its end, and the names of older versions.
        {"%2E%2E%2Edocs%2FNOTES.TXT@5-5", 80, CopyKind::Snapshot, false, "...docs/NOTES.TXT", false},
        {"NONAME.DOC.save", 90, CopyKind::RecoveryFile, false, "NONAME.DOC", false},
        {".quire-abc123", 100, CopyKind::Unknown, true, "", false},
    };
    for (const Case& c : cases) plant(c.name, c.age);
    // Not kept copies: foreign files, half a mark, a bad escape, a number
    // no recovery file has, a hidden file that is no temporary.
    for (const char* foreign : {"notes.txt", "x@y", "%2Fa@1-", "%2Fa@1", "%2Fa@1-2-3-4", "%ZZ@1-1", "%2Fa.save1",
                                "%2Fa.save10", ".hidden.save",
                                ".quire-ab-%2Fa.save", "%2Fa.old"})
        plant(foreign, 5);
    fs::create_directory(stateDirectoryPath() / (N + "@9-9"));  // a directory

    std::vector<KeptCopy> found = copies();
    ASSERT_EQ(found.size(), std::size(cases));
    for (size_t i = 0; i < found.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::path(found[i].path), stateDirectoryPath() / c.name);
        EXPECT_EQ(found[i].kind, c.kind);
        EXPECT_EQ(found[i].unfinished, c.unfinished);
        EXPECT_EQ(std::string(found[i].document), c.document);
        EXPECT_EQ(found[i].documentKnown, c.known);
    }
}

// Written for real: the snapshot and the temporary of a write in progress
// say whose they are, and a recovery file that has to go to the state
// directory too.
TEST_F(KeptCopies, WhatTheEditorWritesListsUnderItsDocument) {
    setIdleHook(takeSnapshot, 2000);
    currentFileIs(directory, "NOTES.TXT");
    scriptText("draft");
    scriptKeys({IDLE_PAUSE});
    dispatchScript();
    std::vector<KeptCopy> found = copies();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, CopyKind::Snapshot);
    EXPECT_EQ(std::string(found[0].document), hostPath("NOTES.TXT"));
    EXPECT_TRUE(found[0].documentKnown);

    // A write cut short leaves its temporary: created, never published.
    const std::string name = fs::path(found[0].path).filename();
    FileHandle unfinished = createPrivateFile(stateDirectoryPath().c_str(), name.c_str());
    ASSERT_NE(unfinished, NO_FILE);
    found = copies();
    ASSERT_EQ(found.size(), 2u);
    const KeptCopy& left = found[0].unfinished ? found[0] : found[1];
    EXPECT_TRUE(left.unfinished);
    EXPECT_EQ(left.kind, CopyKind::Snapshot);
    EXPECT_EQ(std::string(left.document), hostPath("NOTES.TXT"));
    closeFile(unfinished);
    EXPECT_EQ(copies().size(), 1u) << "closed unpublished, it leaves nothing";
}

// A recovery file holds what the process's snapshot held, and more: the
// snapshot goes, so that the list does not offer the older text beside it.
TEST_F(KeptCopies, ARecoveryFileTakesThePlaceOfTheSnapshot) {
    setIdleHook(takeSnapshot, 2000);
    scriptText("older");
    scriptKeys({IDLE_PAUSE});
    scriptText(" and newer");
    dispatchScript();
    ASSERT_EQ(copies().size(), 1u);
    char report[TERMINATION_REPORT_SIZE];
    reportRecovery("quire", report);
    EXPECT_EQ(std::string(report), "quire: the document was saved in " + hostPath("NONAME.DOC.save") + "\n");
    EXPECT_EQ(readHostFile("NONAME.DOC.save"), "older and newer");
    EXPECT_TRUE(copies().empty());
}

// The list says which snapshots a quire that may still be running wrote
// (open in it, or left by New or a load while it ran on), so that none is
// taken for text left behind. A process of that id that started after the
// mark was taken is another; an id no process has is nobody's.
TEST_F(KeptCopies, TheListSaysWhoseQuireIsStillRunning) {
    const std::string document = escapedPath(hostPath("NOTES.TXT"));
    const std::string self = std::to_string(getpid()), now = std::to_string(time(nullptr));
    struct Case {
        std::string name;
        bool running;
    } cases[] = {
        {document + "@" + self + "-" + now, true},
        {document + "@" + self + "-" + now + "-2", true},
        {".quire-AbC123-" + document + "@" + self + "-" + now, true},
        {document + "@" + self + "-1000", false},
        {document + "@4999999-" + now, false},
        {document + ".save", false},
    };
    int age = 100;
    for (const Case& c : cases) plant(c.name, age += 10);
    const std::vector<KeptCopy> found = copies();
    ASSERT_EQ(found.size(), std::size(cases));
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(fs::path(found[i].path).filename(), cases[i].name);
        EXPECT_EQ(found[i].processRunning, cases[i].running);
    }
    testing::internal::CaptureStdout();
    CommandLine line{"quire", StartAction::Recover, nullptr, 0, false, false, false, false, 0, nullptr};
    EXPECT_EQ(listKeptCopiesCommand(line), 0);
    const std::string listed = testing::internal::GetCapturedStdout();
    const std::string running = "  snapshot of " + hostPath("NOTES.TXT") + " (its quire is still running)\n";
    size_t marked = 0;
    for (size_t at = listed.find(running); at != std::string::npos; at = listed.find(running, at + 1)) ++marked;
    EXPECT_EQ(marked, 2u) << listed;
    EXPECT_NE(listed.find("unfinished snapshot of " + hostPath("NOTES.TXT") + " (its quire is still running)\n"),
              std::string::npos)
        << listed;
}

// A copy older than its file's last change (the file saved again since, by
// this editor or another program) would, put back, undo that change for
// good: the list says so, and --recover N refuses it. Old bytes are older
// than the write of the save they were kept for, which comes at once: only
// a write well after them is a later save. A copy of a file that is gone
// is older than nothing.
TEST_F(KeptCopies, ACopyOlderThanItsFileIsNotPutBackOverIt) {
    auto age = [](const fs::path& p, int seconds) {
        const utimbuf when{time(nullptr) - seconds, time(nullptr) - seconds};
        ASSERT_EQ(utime(p.c_str(), &when), 0);
    };
    writeHostFile("CHANGED.TXT", "saved since");
    writeHostFile("SAME.TXT", "as loaded");
    age(hostPath("SAME.TXT"), 500);
    struct Case {
        std::string document;
        std::string before;  // a temporary's name before it, for old bytes
        std::string name;
        int age;  // seconds before the file's change: the list is newest first
        bool olderThanFile;
    } cases[] = {
        {hostPath("CHANGED.TXT"), ".quire-XyZ789-", ".old", 30, false},  // the interrupted save's own write
        {hostPath("CHANGED.TXT"), "", "@1-1", 100, true},
        {hostPath("CHANGED.TXT"), "", ".save", 110, true},
        {hostPath("CHANGED.TXT"), ".quire-AbC123-", ".old", 120, true},  // a later save
        {hostPath("SAME.TXT"), "", "@2-2", 130, false},
        {hostPath("GONE.TXT"), "", "@3-3", 140, false},
    };
    for (const Case& c : cases) plant(c.before + escapedPath(c.document) + c.name, c.age);
    std::vector<KeptCopy> found = copies();
    ASSERT_EQ(found.size(), std::size(cases));
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(std::string(found[i].path));
        EXPECT_EQ(found[i].olderThanFile, cases[i].olderThanFile);
    }

    testing::internal::CaptureStdout();
    CommandLine line{"quire", StartAction::Recover, nullptr, 0, false, false, false, false, 0, nullptr};
    EXPECT_EQ(listKeptCopiesCommand(line), 0);
    const std::string listed = testing::internal::GetCapturedStdout();
    EXPECT_NE(listed.find("  snapshot of " + hostPath("CHANGED.TXT") + " (the file was changed after it)\n"),
              std::string::npos)
        << listed;
    EXPECT_NE(listed.find("  snapshot of " + hostPath("SAME.TXT") + "\n"), std::string::npos) << listed;
    const std::string oldBytes = "  old bytes of " + hostPath("CHANGED.TXT") + ", before a save that did not complete";
    EXPECT_NE(listed.find(oldBytes + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(oldBytes + " (the file was changed after it)\n"), std::string::npos) << listed;

    for (unsigned number = 1; number <= std::size(cases); ++number) {
        SCOPED_TRACE(number);
        line = CommandLine{"quire", StartAction::Recover, nullptr, 0, false, false, false, false, number, nullptr};
        testing::internal::CaptureStderr();
        const int refused = chooseKeptCopy(line);
        const std::string said = testing::internal::GetCapturedStderr();
        if (cases[number - 1].olderThanFile) {
            EXPECT_EQ(refused, 2);
            EXPECT_EQ(said, "quire: " + hostPath("CHANGED.TXT") + " was changed after copy " + std::to_string(number) +
                                " was kept, and F2 would put the older text over that change; to take the copy "
                                "all the same, move the file aside first (the copy: " +
                                std::string(found[number - 1].path) + ")\n");
            EXPECT_EQ(line.action, StartAction::Recover);
        } else {
            EXPECT_EQ(refused, 0) << said;
            EXPECT_EQ(line.action, StartAction::Edit);
            EXPECT_EQ(std::string(line.file), cases[number - 1].document);
        }
    }
    EXPECT_EQ(readHostFile("CHANGED.TXT"), "saved since");
}

}  // namespace
