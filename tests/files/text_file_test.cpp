#include <fcntl.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <random>

#include "tests/files/file_fixture.h"
#include "tests/support/bounded_child.h"
#include "tests/support/file_gate.h"

namespace {

using Lines = std::vector<std::string>;

std::string repeat(char c, size_t n) { return std::string(n, c); }

Lines splitAtCrLf(const std::string& text) {
    Lines lines;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

struct ReadCase {
    const char* what;
    std::string bytes;
    Lines lines;
    std::string writtenBack;
};

// Twenty lines of 100 characters with CR LF fill 2,040 bytes, so that the
// next 7 characters end the first 2,048-byte piece just before its last byte.
std::string lfOpensSecondPiece() {
    std::string s;
    for (int i = 0; i < 20; ++i) s += repeat('a', 100) + "\r\n";
    return s + "bbbbbbb\r\nc";
}
Lines lfOpensSecondPieceLines() {
    Lines l(20, repeat('a', 100));
    l.push_back("bbbbbbb");
    l.push_back("c");
    return l;
}

const ReadCase READ_CASES[] = {
    {"CR LF between lines", "ab\r\ncd", {"ab", "cd"}, "ab\r\ncd"},
    {"trailing CR LF gives an empty last line", "ab\r\n", {"ab", ""}, "ab\r\n"},
    {"empty file", "", {""}, ""},
    {"LF alone is text", "a\nb", {"a\nb"}, "a\nb"},
    {"CR alone vanishes", "a\rb", {"ab"}, "ab"},
    {"CR LF LF gives an empty line", "a\r\n\nb", {"a", "", "b"}, "a\r\n\r\nb"},
    {"300 characters are cut at 255", repeat('x', 300), {repeat('x', 255), repeat('x', 45)},
     repeat('x', 255) + "\r\n" + repeat('x', 45)},
    {"255 characters then CR LF: no extra line", repeat('x', 255) + "\r\ny", {repeat('x', 255), "y"},
     repeat('x', 255) + "\r\ny"},
    {"LF alone after 255 characters starts the next line", repeat('x', 255) + "\nz", {repeat('x', 255), "\nz"},
     repeat('x', 255) + "\r\n\nz"},
    {"trailing Ctrl-Z dropped", "ab\r\ncd\x1a", {"ab", "cd"}, "ab\r\ncd"},
    {"Ctrl-Z after the last CR LF adds no line", "ab\r\n\x1a", {"ab", ""}, "ab\r\n"},
    {"Ctrl-Z inside is dropped and the line goes on", "a\x1a" "b\r\nc", {"ab", "c"}, "ab\r\nc"},
    {"Ctrl-Z between CR and LF keeps the line end", "a\r\x1a\nb", {"a", "b"}, "a\r\nb"},
    {"tab, NUL and high bytes are stored unchanged", std::string("\t\0\xff\xe0", 4), {std::string("\t\0\xff\xe0", 4)},
     std::string("\t\0\xff\xe0", 4)},
    {"CR at byte 2,048 and LF at 2,049", lfOpensSecondPiece(), lfOpensSecondPieceLines(), lfOpensSecondPiece()},
};

class TextFileTest : public FileTest {};

TEST_F(TextFileTest, ReadsEachCaseAndWritesItBack) {
    for (const ReadCase& c : READ_CASES) {
        SCOPED_TRACE(c.what);
        writeHostFile("in.txt", c.bytes);
        ASSERT_TRUE(loadFile("in.txt"));
        EXPECT_EQ(documentLines(), c.lines);
        EXPECT_EQ(editor.lineCount, c.lines.size());
        expectStoreIntact();
        ASSERT_TRUE(saveDocument(pathOf("out.txt")));
        EXPECT_EQ(readHostFile("out.txt"), c.writtenBack);
    }
    // Which byte of the pieces holds the CR matters; make sure the case does
    // what it says.
    ASSERT_EQ(lfOpensSecondPiece()[2047], '\r');
    ASSERT_EQ(lfOpensSecondPiece()[2048], '\n');
}

TEST_F(TextFileTest, CrLfFilesComeBackByteForByte) {
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::string file;
        int lines = 1 + static_cast<int>(random() % 3000);
        for (int i = 0; i < lines; ++i) {
            if (i > 0) file += "\r\n";
            size_t length = random() % 4 == 0 ? 255 - random() % 3 : random() % 120;
            for (size_t k = 0; k < length; ++k) {
                uint8_t b;
                do b = static_cast<uint8_t>(random());
                while (b == '\r' || b == '\n' || b == 0x1A);
                file.push_back(static_cast<char>(b));
            }
        }
        if (round % 2) file += "\r\n";
        writeHostFile("round.txt", file);
        ASSERT_TRUE(loadFile("round.txt"));
        expectStoreIntact();
        ASSERT_TRUE(saveDocument(pathOf("again.txt")));
        EXPECT_TRUE(readHostFile("again.txt") == file) << file.size() << " bytes";
    }
}

TEST_F(TextFileTest, LoadingReplacesTheDocumentAndResetsThePosition) {
    setDocument({"old 1", "old 2", "old 3"});
    editor.lineNumber = 3;
    editor.blockBegin = 2;
    editor.blockEnd = 3;
    writeHostFile("new.txt", "n1\r\nn2");
    ASSERT_TRUE(loadFile("new.txt"));
    EXPECT_EQ(documentLines(), (Lines{"n1", "n2"}));
    EXPECT_EQ(editor.lineNumber, 1);
    EXPECT_EQ(editor.blockBegin, 1);
    EXPECT_EQ(editor.blockEnd, 1);
    expectStoreIntact();
}

// The pool ends after `limit` handles; the two sentinels take two of them.
// A document of k empty lines needs k blocks.
TEST_F(TextFileTest, FileThatJustFitsLoadsAndOneBlockMoreIsRefused) {
    constexpr unsigned LIMIT = 400;
    setPoolLimitForTests(LIMIT);
    // All but the two sentinels and the blocks kept for the Load dialog.
    const unsigned fits = LIMIT - 2 - BORROWERS_RESERVE;
    std::string justFits;
    for (unsigned i = 1; i < fits; ++i) justFits += "\r\n";
    writeHostFile("fits.txt", justFits);
    writeHostFile("over.txt", justFits + "\r\n");
    // A last line of 28 characters needs a continuation block.
    writeHostFile("overtext.txt", justFits + repeat('t', 27));
    writeHostFile("overtext2.txt", justFits + repeat('t', 28));

    for (const char* name : {"fits.txt", "overtext.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(loadFile(name));
        EXPECT_EQ(editor.lineCount, fits);
        EXPECT_EQ(blocksAvailable(), 0u);
        expectStoreIntact();
    }

    for (const char* name : {"over.txt", "overtext2.txt"}) {
        SCOPED_TRACE(name);
        setDocument({"keep me", repeat('k', 200)});
        editor.lineNumber = 2;
        FileName nameBefore = fileName;
        PathText pathBefore = pathText;
        unsigned availableBefore = blocksAvailable();
        scriptKeys({ESC_KEY});
        EXPECT_FALSE(loadFile(name));
        EXPECT_TRUE(errorBannerShown());
        EXPECT_EQ(documentLines(), (Lines{"keep me", repeat('k', 200)}));
        EXPECT_EQ(editor.lineNumber, 2);
        EXPECT_EQ(blocksAvailable(), availableBefore);
        EXPECT_EQ(std::memcmp(&fileName, &nameBefore, sizeof fileName), 0);
        EXPECT_EQ(std::memcmp(&pathText, &pathBefore, sizeof pathText), 0);
        expectStoreIntact();
        resetScreen();
    }
}

// Lines of 28 characters fill a head block and a continuation block each,
// with no room to spare: eight of them need 16 blocks exactly. Whatever way
// the reader finds out that a file fits, one block short is a refusal.
TEST_F(TextFileTest, LinesThatFillTheirBlocksFitExactlyAndNotOneBlockLess) {
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += (i ? "\n" : "") + repeat('w', 28);
    writeHostFile("eight.txt", eight);
    for (unsigned capacity : {16u, 15u}) {
        SCOPED_TRACE(capacity);
        // The pool cut so that the blocks still free and the empty line's
        // own are `capacity`.
        startFreshEditor();
        setPoolLimitForTests(capacity);
        setPoolLimitForTests(2 * capacity - 1 - blocksAvailable());
        runFormat = DocumentFormat{TextEncoding::Cp437, true};
        ASSERT_EQ(blocksAvailable() + 1, capacity);
        if (capacity == 16) {
            ASSERT_TRUE(loadFile("eight.txt"));
            EXPECT_EQ(editor.lineCount, 8);
            EXPECT_EQ(blocksAvailable(), 0u);
        } else {
            scriptKeys({ESC_KEY});
            EXPECT_FALSE(loadFile("eight.txt"));
            EXPECT_TRUE(errorBannerShown());
            EXPECT_EQ(documentLines(), Lines{""});
        }
        expectStoreIntact();
        setPoolLimitForTests(0);
        resetScreen();
    }
    runFormat = DocumentFormat{};
}

TEST_F(TextFileTest, HugeFileIsRefusedWithoutReadingItAll) {
    // 4 GB of zero bytes (a sparse file): reading it whole would take many
    // seconds and, kept, far more memory than the pool has.
    {
        std::ofstream out(hostPath("huge.txt"), std::ios::binary);
    }
    std::filesystem::resize_file(hostPath("huge.txt"), 4ull << 30);
    setDocument({"still here"});
    scriptKeys({ESC_KEY});
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(loadFile("huge.txt"));
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_TRUE(errorBannerShown());
    EXPECT_EQ(documentLines(), (Lines{"still here"}));
    EXPECT_LT(seconds, 2.0) << "the whole file was read";
}

TEST_F(TextFileTest, AFileThatWouldKeepTheReaderWaitingIsAnError) {
    // /proc/kmsg is a regular file whose reads, once the kernel's pending
    // messages are read (taken from any other reader of it), wait for the
    // next one: for ever, to an editor that waits.
    int probe = open("/proc/kmsg", O_RDONLY | O_NONBLOCK);
    if (probe < 0) GTEST_SKIP() << "/proc/kmsg cannot be opened here: " << std::strerror(errno);
    close(probe);
    setDocument({"mine"});
    int result = inBoundedChild(20, [&] {
        scriptKeys({ESC_KEY});
        if (loadFile("/proc/kmsg")) return 1;
        return errorBannerShown() && documentLines() == Lines{"mine"} ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << (result < 0 ? "the load hung" : "not refused with the ERROR banner and nothing changed");
}

TEST_F(TextFileTest, ReadErrorBeforeAnythingChangedIsReported) {
    // Reading the start of a process's own memory file fails with EIO.
    setDocument({"mine"});
    FileHandle handle = openFile("/proc/self/mem");
    ASSERT_NE(handle, NO_FILE);
    scriptKeys({ESC_KEY});
    EXPECT_FALSE(readDocument(handle));
    closeFile(handle);
    EXPECT_TRUE(errorBannerShown());
    EXPECT_EQ(documentLines(), (Lines{"mine"}));
    expectStoreIntact();
}

// The file is read whole before the document changes: a read that fails
// anywhere, or a file that grows past the pool while it is read, leaves the
// document, its name and its path as they were. The path on row 24 may be
// the very file being read (it is loaded again), so a part of it kept as
// the document would cut the file short at the next F2.
TEST_F(TextFileTest, AReadFailingAnywhereLeavesTheDocumentAsItWas) {
    std::string original;
    for (int i = 1; i <= 1000; ++i) original += "line " + std::to_string(i) + "\r\n";
    std::string growth;
    for (int i = 0; i < 2000; ++i) growth += "more\r\n";

    struct Case {
        const char* what;
        unsigned allowed;  // reads that pass before `then`
        FileGate::Then then;
        std::string growth;
        unsigned poolLimit;  // 1,001 lines fit; 3,001 do not
        bool loads;
    } cases[] = {
        {"the first read refused", 0, FileGate::Then::Refuse, "", 0, false},
        {"a read after the first refused", 1, FileGate::Then::Refuse, "", 0, false},
        {"the file grows past the pool while it is read", 1, FileGate::Then::Grow, growth, 1200, false},
        {"the file grows while it is read, and still fits", 1, FileGate::Then::Grow, growth, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(fileName.name, "BOOK.TXT\0\0\0\0\0", sizeof fileName.name);
        buildPath();
        setDocument({"the text before"});
        const PathText pathBefore = pathText;
        writeHostFile("BOOK.TXT", original);
        setPoolLimitForTests(c.poolLimit);

        FileGate gate;
        if (std::string why = gate.open(hostPath("BOOK.TXT"), FAN_ACCESS_PERM); !why.empty())
            GTEST_SKIP() << "reads cannot be made to fail here (" << why << ")";
        gate.allow(c.allowed, c.then, c.growth);
        if (!c.loads) scriptKeys({ESC_KEY});
        const bool loaded = loadFile("BOOK.TXT");
        gate.close();
        expectStoreIntact();
        if (c.loads) {
            ASSERT_TRUE(loaded);
            EXPECT_EQ(documentLines(), splitAtCrLf(original + growth)) << "the whole file as it ended up";
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(errorBannerShown());
            EXPECT_EQ(documentLines(), Lines{"the text before"});
            EXPECT_EQ(std::memcmp(&pathText, &pathBefore, sizeof pathText), 0);
            EXPECT_STREQ(reinterpret_cast<const char*>(fileName.name), "BOOK.TXT");
        }
        setPoolLimitForTests(0);
        resetScreen();
    }
}

// --- saving ---

class SaveTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        writeHostFile("keep.txt", ORIGINAL);
        setDocument({"new first line", repeat('n', 255), ""});
    }
    // The failed save left the old file and nothing else behind.
    void expectUntouched(const std::vector<std::string>& entriesBefore) {
        EXPECT_EQ(readHostFile("keep.txt"), ORIGINAL);
        EXPECT_EQ(directoryEntries(), entriesBefore);
    }
    static constexpr const char* ORIGINAL = "original\r\ncontent";
    static constexpr const char* SAVED_START = "new first line\r\n";
};

TEST_F(SaveTest, SaveReplacesTheFileAndKeepsTheDocument) {
    ASSERT_TRUE(saveDocument(pathOf("keep.txt")));
    EXPECT_EQ(readHostFile("keep.txt"), SAVED_START + repeat('n', 255) + "\r\n");
    EXPECT_EQ(documentLines(), (Lines{"new first line", repeat('n', 255), ""}));
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"keep.txt"}));
    expectStoreIntact();
}

TEST_F(SaveTest, WriteCutShortByTheFileSizeLimitFailsAndKeepsTheOldFile) {
    // A document of several hundred kilobytes meets a 100 kB limit: the
    // write stops part way, as on a full disk.
    Lines big(3000, repeat('q', 200));
    setDocument(big);
    auto entries = directoryEntries();
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 100 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    scriptKeys({ESC_KEY});
    bool saved = saveDocument(pathOf("keep.txt"));
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(errorBannerShown());
    expectUntouched(entries);
    EXPECT_EQ(documentLines(), big);
}

TEST_F(SaveTest, TargetThatCannotBeCreatedFailsAndChangesNothing) {
    std::filesystem::create_directory(hostPath("folder"));
    writeHostFile("folder/inside.txt", "x");
    const std::string absent = "C:" + hostPath("absent/x.txt");
    struct Case {
        const char* what;
        std::string name;
    } cases[] = {
        {"directory that does not exist", "absent\\x.txt"},
        {"same, as a full path", absent},
        {"name that is a directory", "folder"},
        {"empty name", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto entries = directoryEntries();
        scriptKeys({ESC_KEY});
        EXPECT_FALSE(saveDocument(pathOf(c.name)));
        EXPECT_TRUE(errorBannerShown());
        expectUntouched(entries);
        EXPECT_TRUE(std::filesystem::is_directory(hostPath("folder")));
        EXPECT_EQ(readHostFile("folder/inside.txt"), "x");
        resetScreen();
    }
}

TEST_F(SaveTest, OnlyASaveOrLoadThatSucceedsClearsTheModifiedFlag) {
    ASSERT_TRUE(documentModified()) << "the document set up differs from any file";
    scriptKeys({ESC_KEY});
    EXPECT_FALSE(saveDocument(pathOf("absent/x.txt")));
    EXPECT_TRUE(documentModified()) << "a failed save";
    ASSERT_TRUE(saveDocument(pathOf("keep.txt")));
    EXPECT_FALSE(documentModified()) << "a save";

    setDocument({"changed"});
    std::filesystem::create_directory(hostPath("big"));
    writeHostFile("big/over.txt", std::string(3 * 1024 * 1024, 'z'));
    scriptKeys({ESC_KEY});
    EXPECT_FALSE(loadFile("big/over.txt"));
    EXPECT_TRUE(documentModified()) << "a load refused";
    ASSERT_TRUE(loadFile("keep.txt"));
    EXPECT_FALSE(documentModified()) << "a load";
}

TEST_F(SaveTest, F2SavesToThePathOnTheNameLine) {
    std::string dosPath = "C:" + hostPath("NONAME.DOC");
    std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(pathText.text)), dosPath);
    setDocument({"one", "two"});
    scriptKeys({extended(SCAN_F2)});
    dispatchScript();
    EXPECT_EQ(readHostFile("NONAME.DOC"), "one\r\ntwo");

    // Now the name is taken by a directory: the banner, and it stays one.
    std::filesystem::remove(hostPath("NONAME.DOC"));
    std::filesystem::create_directory(hostPath("NONAME.DOC"));
    scriptKeys({extended(SCAN_F2), ESC_KEY});
    dispatchScript();
    EXPECT_TRUE(std::filesystem::is_directory(hostPath("NONAME.DOC")));
    EXPECT_EQ(documentLines(), (Lines{"one", "two"}));
}

}  // namespace
