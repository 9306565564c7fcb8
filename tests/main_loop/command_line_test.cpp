// The command line: what it reads, FILE opened as the Load dialog would open
// it, +N, the line ends of --unix and --dos, and every refusal with its one
// line on standard error before anything is shown.
#include "main_loop/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/files/file_fixture.h"
#include "tests/support/bounded_child.h"
#include "tests/support/file_gate.h"
#include "tests/support/key_script.h"

namespace {

// Reads `args` as quire's command line; what it wrote to standard error
// goes to `error`.
bool readArgs(std::vector<const char*> args, CommandLine& out, std::string* error = nullptr) {
    args.insert(args.begin(), "quire");
    testing::internal::CaptureStderr();
    bool ok = readCommandLine("quire", static_cast<int>(args.size()), args.data(), out);
    std::string written = testing::internal::GetCapturedStderr();
    if (error) *error = written;
    return ok;
}

TEST(CommandLine, ReadsOptionsLineNumberAndFileInAnyOrder) {
    struct Case {
        std::vector<const char*> args;
        StartAction action;
        const char* file;
        unsigned line;
        bool unixLines, dosLines;
        bool utf8Text = false, cp437Text = false;
    } cases[] = {
        {{}, StartAction::Edit, nullptr, 0, false, false},
        {{"--utf8", "a.txt", "--unix"}, StartAction::Edit, "a.txt", 0, true, false, true, false},
        {{"--cp437", "--dos", "a.txt"}, StartAction::Edit, "a.txt", 0, false, true, false, true},
        {{"a.txt"}, StartAction::Edit, "a.txt", 0, false, false},
        {{"+12", "a.txt"}, StartAction::Edit, "a.txt", 12, false, false},
        {{"a.txt", "+12", "--unix"}, StartAction::Edit, "a.txt", 12, true, false},
        {{"--dos", "/tmp/b"}, StartAction::Edit, "/tmp/b", 0, false, true},
        {{"+7"}, StartAction::Edit, nullptr, 7, false, false},
        {{"+99999999999999999999", "a"}, StartAction::Edit, "a", 9999999, false, false},
        // After "--" nothing is an option: files may be called anything.
        {{"--", "+5"}, StartAction::Edit, "+5", 0, false, false},
        {{"--unix", "--", "--dos"}, StartAction::Edit, "--dos", 0, true, false},
        {{"-"}, StartAction::Edit, "-", 0, false, false},
        {{"--help"}, StartAction::Help, nullptr, 0, false, false},
        {{"--version"}, StartAction::Version, nullptr, 0, false, false},
        {{"--keys"}, StartAction::Keys, nullptr, 0, false, false},
        {{"--recover"}, StartAction::Recover, nullptr, 0, false, false},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const char* a : c.args) trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        CommandLine line{};
        std::string error;
        ASSERT_TRUE(readArgs(c.args, line, &error)) << error;
        EXPECT_EQ(line.action, c.action);
        EXPECT_STREQ(line.file, c.file);
        EXPECT_EQ(line.line, c.line) << "a number past any document is kept as a large one";
        EXPECT_EQ(line.unixLines, c.unixLines);
        EXPECT_EQ(line.dosLines, c.dosLines);
        EXPECT_EQ(line.utf8Text, c.utf8Text);
        EXPECT_EQ(line.cp437Text, c.cp437Text);
    }
}

// What is wrong, then where to read more: nothing else.
TEST(CommandLine, MistakesAreSaidInOneLineAndPointToHelp) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"a.txt", "b.txt"}, "quire: one file at a time: 'a.txt' and 'b.txt' were given"},
        {{"-x"}, "quire: unknown option '-x'"},
        {{"--help", "a.txt"}, "quire: this option stands alone: '--help'"},
        {{"a.txt", "--keys"}, "quire: this option stands alone: '--keys'"},
        {{"+0", "a.txt"}, "quire: not a line number: '+0'"},
        {{"+", "a.txt"}, "quire: not a line number: '+'"},
        {{"+3x"}, "quire: not a line number: '+3x'"},
        {{"--unix", "--dos", "a.txt"}, "quire: --unix and --dos exclude each other"},
        {{"--cp437", "a.txt", "--utf8"}, "quire: --utf8 and --cp437 exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        CommandLine line{};
        std::string error;
        EXPECT_FALSE(readArgs(c.args, line, &error));
        EXPECT_EQ(error, std::string(c.error) + "\nTry 'quire --help' for more information.\n");
    }
}

TEST(CommandLine, RecoverTakesTheNumberOfACopyAndNothingElse) {
    CommandLine line{};
    ASSERT_TRUE(readArgs({"--recover", "12"}, line));
    EXPECT_EQ(line.action, StartAction::Recover);
    EXPECT_EQ(line.copyNumber, 12u);
    ASSERT_TRUE(readArgs({"--recover"}, line));
    EXPECT_EQ(line.copyNumber, 0u) << "the list";
    struct Case {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"--recover", "0"}, "quire: not a number of the --recover list: '0'"},
        {{"--recover", "+1"}, "quire: not a number of the --recover list: '+1'"},
        {{"--recover", "a.txt"}, "quire: not a number of the --recover list: 'a.txt'"},
        {{"--recover", "1", "2"}, "quire: this option stands alone: '--recover'"},
        {{"a.txt", "--recover"}, "quire: this option stands alone: '--recover'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::string error;
        EXPECT_FALSE(readArgs(c.args, line, &error));
        EXPECT_EQ(error, std::string(c.error) + "\nTry 'quire --help' for more information.\n");
    }
}

class CommandLineFileTest : public FileTest {
protected:
    // Reads, prepares and opens as the program does (the console standing
    // in for the terminal); false when the command line was refused, with
    // the first line written to standard error in `error`.
    bool startWith(std::vector<const char*> args) {
        CommandLine line{};
        if (!readArgs(args, line, &error)) return false;
        testing::internal::CaptureStderr();
        bool prepared = prepareEditor(line);
        std::string written = testing::internal::GetCapturedStderr();
        error = written.substr(0, written.find('\n'));
        if (!written.empty()) {
            EXPECT_EQ(written, error + "\n") << "a refusal is one line";
        }
        if (prepared) openStartFile(line);
        return prepared;
    }
    // Row 24 without the blanks (and the name field's zero bytes) after it.
    static std::string nameLine() {
        std::string row = rowText(24);
        return row.substr(0, row.find_last_not_of(std::string(" \0", 2)) + 1);
    }
    // C:\ and the scratch directory, as the name line says it.
    std::string drivePath() const {
        std::string s = directory.string();
        std::replace(s.begin(), s.end(), '/', '\\');
        s.insert(0, "C:");
        return s;
    }
    // C:\ and the current directory.
    static std::string currentPath() {
        char out[65];
        std::string s = getCurrentDirectory(out) ? out : "<none>";
        s.insert(0, "C:\\");
        return s;
    }
    void save() {
        scriptKeys({extended(SCAN_F2)});
        dispatchScript();
    }
    // As quire --recover N starts: FILE the copy's document, the text the
    // copy's.
    bool startFromCopy(const std::string& document, const std::string& copy) {
        CommandLine line{"quire", StartAction::Edit, document.c_str(), 0, false, false, false, false, 0, copy.c_str()};
        testing::internal::CaptureStderr();
        bool prepared = prepareEditor(line);
        error = testing::internal::GetCapturedStderr();
        if (prepared) openStartFile(line);
        return prepared;
    }

    std::string error;
};

TEST_F(CommandLineFileTest, AFileIsOpenedInItsDirectoryUnderItsName) {
    std::filesystem::create_directory(directory / "sub");
    writeHostFile("sub/doc.txt", "one\r\ntwo");
    for (std::string file : {std::string("sub/doc.txt"), hostPath("sub/doc.txt")}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(startWith({file.c_str()})) << error;
        EXPECT_EQ(documentLines(), (std::vector<std::string>{"one", "two"}));
        EXPECT_STREQ(reinterpret_cast<const char*>(fileName.name), "doc.txt");
        EXPECT_EQ(nameLine(), drivePath() + "\\sub\\doc.txt");
        EXPECT_EQ(currentPath(), drivePath() + "\\sub") << "the file's directory is current";
        EXPECT_FALSE(documentModified());
        EXPECT_EQ(editor.lineNumber, 1);
        EXPECT_EQ(rowText(3, 0, 3), "one") << "the window shows the file";
        resetDosForTests();
    }
}

TEST_F(CommandLineFileTest, ALongNameGoesByItsAliasAndSavesBackToItsFile) {
    writeHostFile("A file with a long name.txt", "text\r\n");
    ASSERT_TRUE(startWith({"A file with a long name.txt"})) << error;
    EXPECT_STREQ(reinterpret_cast<const char*>(fileName.name), "AFILEW~1.TXT");
    EXPECT_EQ(nameLine(), drivePath() + "\\AFILEW~1.TXT");
    scriptText("T");
    dispatchScript();
    save();
    EXPECT_EQ(readHostFile("A file with a long name.txt"), "Text\r\n");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"A file with a long name.txt"});
}

TEST_F(CommandLineFileTest, ANewFileIsAnEmptyDocumentThatSaveCreates) {
    struct Case {
        std::vector<const char*> args;
        const char* written;
    } cases[] = {
        {{"new.txt"}, "ab\r\ncd"},
        {{"--unix", "new.txt"}, "ab\ncd"},  // a new file gets LF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_TRUE(startWith(c.args)) << error;
        EXPECT_EQ(documentLines(), std::vector<std::string>{""});
        EXPECT_EQ(nameLine(), drivePath() + "\\new.txt");
        EXPECT_TRUE(directoryEntries().empty()) << "nothing is written before F2";
        scriptKeys({extended(SCAN_INS)});
        scriptText("ab");
        scriptKeys({ENTER_KEY});
        scriptText("cd");
        dispatchScript();
        save();
        EXPECT_EQ(readHostFile("new.txt"), c.written);
        std::filesystem::remove(directory / "new.txt");
    }
}

TEST_F(CommandLineFileTest, LineNumberPutsTheCursorWhereDownWould) {
    std::string thirty;
    for (int i = 1; i <= 30; ++i) {
        thirty += 'L';
        thirty += std::to_string(i);
        if (i < 30) thirty += "\r\n";
    }
    writeHostFile("thirty.txt", thirty);
    writeHostFile("five.txt", "1\r\n2\r\n3\r\n4\r\n5");
    struct Case {
        const char* file;
        unsigned n;
        unsigned lines;
    } cases[] = {
        {"thirty.txt", 1, 30},  {"thirty.txt", 5, 30},  {"thirty.txt", 20, 30},   {"thirty.txt", 21, 30},
        {"thirty.txt", 30, 30}, {"thirty.txt", 31, 30}, {"thirty.txt", 900, 30}, {"five.txt", 5, 5},
        {"five.txt", 9, 5},
    };
    for (const Case& c : cases) {
        std::string plus = std::to_string(c.n);
        plus.insert(0, 1, '+');
        SCOPED_TRACE(plus + " " + c.file);
        // Down pressed n - 1 times, and once more past the end.
        ASSERT_TRUE(startWith({c.file})) << error;
        unsigned downs = c.n - 1 > c.lines ? c.lines : c.n - 1;
        for (unsigned i = 0; i < downs; ++i) scriptKeys({extended(SCAN_DOWN)});
        dispatchScript();
        const EditorState byKeys = editor;
        const Screen shownByKeys = screen;

        ASSERT_TRUE(startWith({plus.c_str(), c.file})) << error;
        EXPECT_EQ(editor.lineNumber, byKeys.lineNumber);
        EXPECT_EQ(editor.windowRow, byKeys.windowRow);
        EXPECT_EQ(editor.column, byKeys.column);
        EXPECT_EQ(editor.firstColumn, byKeys.firstColumn);
        EXPECT_EQ(std::memcmp(&screen, &shownByKeys, sizeof screen), 0) << "the same window, status and cursor";
        EXPECT_EQ(editor.lineNumber, std::min(c.n, c.lines));
    }
}

TEST_F(CommandLineFileTest, UnixLineEndsAreKeptOnlyWhenAskedFor) {
    struct Case {
        std::vector<const char*> args;
        const char* bytes;
        std::vector<std::string> lines;
        const char* saved;  // after 'X' over the first character
    } cases[] = {
        // An edited Unix file differs from the original only by the edit.
        {{"--unix", "f.txt"}, "one\ntwo\n", {"one", "two", ""}, "Xne\ntwo\n"},
        // Each file keeps the line ends it had, judged by the first.
        {{"--unix", "f.txt"}, "one\r\ntwo", {"one", "two"}, "Xne\r\ntwo"},
        {{"--unix", "f.txt"}, "a\nb\r\nc", {"a", "b", "c"}, "X\nb\nc"},
        // --dos reads as the format says: LF is text.
        {{"--dos", "f.txt"}, "one\ntwo\n", {"one\ntwo\n"}, "Xne\ntwo\n"},
        // CR LF throughout needs no option.
        {{"f.txt"}, "a\r\nb\r\n", {"a", "b", ""}, "X\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        writeHostFile("f.txt", c.bytes);
        ASSERT_TRUE(startWith(c.args)) << error;
        EXPECT_EQ(documentLines(), c.lines);
        scriptText("X");
        dispatchScript();
        save();
        EXPECT_EQ(readHostFile("f.txt"), c.saved);
    }

    // A line added at the end gets the file's line end; a file with none yet
    // is a Unix file under --unix.
    struct Added {
        std::vector<const char*> args;
        const char* bytes;
        const char* saved;
    } added[] = {
        {{"--unix", "f.txt"}, "one", "one\ntwo"},
        {{"--unix", "f.txt"}, "", "\ntwo"},
        {{"--unix", "f.txt"}, "one\r\nend", "one\r\nend\r\ntwo"},
        {{"f.txt"}, "one", "one\r\ntwo"},
    };
    for (const Added& c : added) {
        SCOPED_TRACE(c.saved);
        writeHostFile("f.txt", c.bytes);
        ASSERT_TRUE(startWith(c.args)) << error;
        scriptKeys({extended(SCAN_INS), extended(SCAN_CTRL_PGDN), extended(SCAN_END), ENTER_KEY});
        scriptText("two");
        dispatchScript();
        save();
        EXPECT_EQ(readHostFile("f.txt"), c.saved);
    }

    // Without either option, any LF that no CR precedes is refused, naming
    // its line: the default reading would keep it as text, and the next
    // save would change the line ends around it.
    struct Refused {
        std::string bytes;
        unsigned line;
    } refused[] = {
        {"one\ntwo\n", 1},
        {"a\r\nb\r\nc\nd\r\n", 3},  // one LF among CR LF
        {"a\r\n\nb", 2},            // CR LF LF
        {"\n", 1},
        {std::string(2047, 'a') + "\r\nb\n", 2},  // the first line end settles nothing
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.bytes);
        writeHostFile("f.txt", r.bytes);
        resetScreen();
        EXPECT_FALSE(startWith({"f.txt"}));
        EXPECT_EQ(error, "quire: 'f.txt' line " + std::to_string(r.line) +
                             " ends in LF without CR: use --unix to keep LF line ends, or --dos to read LF as text");
    }

    // --unix holds for the whole run: the Load dialog's loads too, and New.
    writeHostFile("other.txt", "p\r\nq");
    ASSERT_TRUE(startWith({"--unix"})) << error;
    ASSERT_TRUE(loadFile("other.txt"));
    EXPECT_EQ(documentLines(), (std::vector<std::string>{"p", "q"}));
    EXPECT_FALSE(documentFormat.lfLineEnds) << "the file's own CR LF";
    newDocument();
    EXPECT_TRUE(documentFormat.lfLineEnds) << "a new document's LF";
}

TEST_F(CommandLineFileTest, Utf8TextIsReadAsAskedAndRefusedWithoutAnOption) {
    const std::string cafe = "caf\xC3\xA9 na\xC3\xAFve\r\n";
    writeHostFile("u.txt", cafe);
    // --utf8: one character each, written back as they came with the edit.
    ASSERT_TRUE(startWith({"--utf8", "u.txt"})) << error;
    EXPECT_EQ(documentLines(), (std::vector<std::string>{"caf\x82 na\x8Bve", ""}));
    scriptKeys({extended(SCAN_END)});
    scriptText(" d\x82j\x85");
    dispatchScript();
    save();
    EXPECT_EQ(readHostFile("u.txt"), "caf\xC3\xA9 na\xC3\xAFve d\xC3\xA9j\xC3\xA0\r\n");
    // --cp437: the bytes as they are.
    writeHostFile("u.txt", cafe);
    ASSERT_TRUE(startWith({"--cp437", "u.txt"})) << error;
    EXPECT_EQ(documentLines(), (std::vector<std::string>{"caf\xC3\xA9 na\xC3\xAFve", ""}));

    writeHostFile("dos.txt", "caf\x82\r\n");   // code page 437, not UTF-8
    writeHostFile("ascii.txt", "plain\r\n");
    writeHostFile("unix.txt", "caf\xC3\xA9\n");
    writeHostFile("euro.txt", "ok\r\n10 \xE2\x82\xAC\r\n");
    writeHostFile("smile.txt", "\xE2\x98\xBA");
    writeHostFile("bytes.txt", "caf\x82");
    writeHostFile("long.txt", "\xC3\xA9\n" + std::string(256, 'x') + "\n");
    writeHostFile("mixed.txt", "a\nb\r\n");
    writeHostFile("stray.txt", "a\rb\r\n\x1A");
    struct Case {
        std::vector<const char*> args;
        std::string error;  // "" when the file is taken
    } cases[] = {
        {{"u.txt"}, "quire: 'u.txt' is UTF-8 text: use --utf8 to read and write it as UTF-8, or --cp437 to read "
                    "its bytes as code page 437"},
        {{"unix.txt"}, "quire: 'unix.txt' is UTF-8 text with LF line ends: use --utf8 --unix to keep both, or "
                       "--cp437 --dos to read its bytes as they are"},
        {{"--utf8", "unix.txt"}, "quire: 'unix.txt' line 1 ends in LF without CR: use --unix to keep LF line "
                                 "ends, or --dos to read LF as text"},
        {{"--utf8", "--unix", "unix.txt"}, ""},
        {{"dos.txt"}, ""},
        {{"ascii.txt"}, ""},
        {{"--utf8", "euro.txt"}, "quire: 'euro.txt' line 2, column 4: U+20AC is not in code page 437, so the "
                                 "file could not be written back as it is"},
        {{"--utf8", "smile.txt"}, "quire: 'smile.txt' line 1, column 1: U+263A is a control code's symbol in "
                                  "code page 437, so the file could not be written back as it is"},
        {{"--utf8", "bytes.txt"}, "quire: 'bytes.txt' line 1, column 4: byte 0x82 is not UTF-8, so the file "
                                  "could not be written back as it is"},
        {{"--cp437", "euro.txt"}, ""},
        {{"--utf8", "--unix", "long.txt"}, "quire: 'long.txt' line 2, column 256: the line is longer than 255 "
                                           "characters, so the file could not be written back as it is"},
        {{"--utf8", "--unix", "mixed.txt"}, "quire: 'mixed.txt' line 2, column 2: the line ends in CR LF, the first "
                                            "line in LF alone, so the file could not be written back as it is"},
        {{"--utf8", "stray.txt"}, "quire: 'stray.txt' line 1, column 2: a CR with no LF after it would be dropped, "
                                  "so the file could not be written back as it is"},
        {{"--cp437", "--unix", "long.txt"}, ""},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const char* a : c.args) trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        resetScreen();
        EXPECT_EQ(startWith(c.args), c.error.empty());
        EXPECT_EQ(error, c.error);
        resetDosForTests();
    }

    // --utf8 holds for the whole run: a file the Load dialog opens is read
    // as UTF-8, and one it cannot hold is the ERROR banner, nothing changed.
    ASSERT_TRUE(startWith({"--utf8", "u.txt"})) << error;
    writeHostFile("EURO.TXT", "10 \xE2\x82\xAC");
    const std::string nameBefore = nameLine();
    scriptKeys({ESC_KEY});
    EXPECT_FALSE(loadNamedFile(reinterpret_cast<const uint8_t*>("EURO.TXT\0\0\0\0\0")));
    EXPECT_EQ(scriptRemaining(), 0u) << "the ERROR banner took Esc";
    EXPECT_EQ(documentLines(), (std::vector<std::string>{"caf\x82 na\x8Bve", ""}));
    EXPECT_STREQ(reinterpret_cast<const char*>(fileName.name), "u.txt");
    EXPECT_EQ(nameLine(), nameBefore);
}

// A file is measured before it is read: one larger than any document is
// refused without a read, and one that gives no size is read no further
// than one byte past the largest that could fit.
TEST_F(CommandLineFileTest, AHugeOrEndlessFileIsRefusedWithoutReadingItAll) {
    const std::string tooLarge = " is too large: the editor holds at most 65,535 blocks of text (1 to 1.9 MB)";
    {
        std::ofstream out(hostPath("sparse.txt"), std::ios::binary);
    }
    std::filesystem::resize_file(hostPath("sparse.txt"), 20ull << 30);
    FileGate gate;
    if (std::string why = gate.open(hostPath("sparse.txt"), FAN_ACCESS_PERM); !why.empty())
        GTEST_SKIP() << "reads cannot be watched here (" << why << ")";
    gate.allow(0, FileGate::Then::Refuse);
    EXPECT_FALSE(startWith({"sparse.txt"}));
    EXPECT_EQ(error, "quire: 'sparse.txt'" + tooLarge);
    EXPECT_EQ(gate.readsSeen(), 0u) << "the file was read";
    gate.close();

    // /proc/self/pagemap says it has no size, and holds 8 bytes for every
    // page of the address space.
    int result = inBoundedChild(20, [&] {
        if (startWith({"/proc/self/pagemap"})) return 1;
        return error == "quire: '/proc/self/pagemap'" + tooLarge ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << (result < 0 ? "the check never ended" : "not refused as too large");
}

TEST_F(CommandLineFileTest, WhatCannotBeOpenedIsRefusedBeforeAnythingIsShown) {
    std::filesystem::create_directory(directory / "sub");
    ASSERT_EQ(mkfifo(hostPath("pipe").c_str(), 0600), 0);
    std::string big;
    for (int i = 0; i < 400; ++i) big += std::string(60, 'x') + "\r\n";
    writeHostFile("big.txt", big);
    writeHostFile("plain.txt", "p");
    writeHostFile("a long name.txt", "taken");  // goes by ALONGN~1.TXT
    struct Case {
        std::vector<const char*> args;
        unsigned poolLimit;
        std::string error;
    } cases[] = {
        {{"sub"}, 0, "quire: 'sub' is a directory"},
        {{"sub/"}, 0, "quire: 'sub/' is a directory"},
        {{"pipe"}, 0, "quire: 'pipe' is not a regular file"},
        {{"nowhere/x.txt"}, 0, "quire: 'nowhere/x.txt': there is no directory 'nowhere'"},
        {{"plain.txt/x"}, 0, "quire: 'plain.txt/x': 'plain.txt' is not a directory"},
        {{"plain.txt/"}, 0, "quire: 'plain.txt/': 'plain.txt' is not a directory"},
        {{"nowhere/"}, 0, "quire: 'nowhere/': there is no directory 'nowhere'"},
        {{"big.txt"}, 500, "quire: 'big.txt' is too large: the editor holds at most 65,535 blocks of text (1 to 1.9 MB)"},
        {{"A new file with a long name.txt"}, 0,
         "quire: 'A new file with a long name.txt': a new file's name must be at most 12 characters of code page "
         "437, and no other file's short name"},
        {{"ALONGN~1.TXT"}, 0,
         "quire: 'ALONGN~1.TXT': a new file's name must be at most 12 characters of code page 437, and no other "
         "file's short name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        setPoolLimitForTests(c.poolLimit);
        EXPECT_FALSE(startWith(c.args));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(fileName.name)), "NONAME.DOC");
        EXPECT_EQ(currentPath(), drivePath()) << "the current directory is as it was";
        resetDosForTests();
    }
}

// quire --recover N: the document is the copy's document, by its own path
// on row 24, and holds the copy's text, unsaved; F2 puts the text back and
// only then does the copy go.
TEST_F(CommandLineFileTest, ACopyOpensAsItsDocumentAndASaveTakesItsPlace) {
    std::filesystem::create_directories(directory / "docs");
    std::filesystem::create_directories(directory / "kept");
    struct Case {
        const char* what;
        const char* onDisk;  // nullptr: the document is not there any more
        const char* copy;
        std::vector<std::string> lines;
        const char* saved;
    } cases[] = {
        {"over the file", "old\r\ntext", "new\r\ntext\r\n", {"new", "text", ""}, "new\r\ntext\r\n"},
        {"a file that is gone", nullptr, "only\r\ncopy", {"only", "copy"}, "only\r\ncopy"},
        // Written under --unix, the copy's lines end in LF: so they are read
        // and saved back.
        {"a copy with LF line ends", "a\nb\n", "a\nb\nc\n", {"a", "b", "c", ""}, "a\nb\nc\n"},
        // Written by a UTF-8 document, it is UTF-8: so it is shown and saved.
        {"a copy in UTF-8", "caf\xC3\xA9", "caf\xC3\xA9 \xE2\x95\x90\r\nz", {"caf\x82 \xCD", "z"},
         "caf\xC3\xA9 \xE2\x95\x90\r\nz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDosForTests();
        const std::string document = hostPath("docs/NOTES.TXT"), copy = hostPath("kept/copy");
        std::filesystem::remove(document);
        if (c.onDisk) writeHostFile("docs/NOTES.TXT", c.onDisk);
        writeHostFile("kept/copy", c.copy);
        ASSERT_TRUE(startFromCopy(document, copy)) << error;
        EXPECT_EQ(nameLine(), drivePath() + "\\docs\\NOTES.TXT");
        EXPECT_EQ(documentLines(), c.lines);
        EXPECT_TRUE(documentModified());
        if (c.onDisk) {
            EXPECT_EQ(readHostFile("docs/NOTES.TXT"), c.onDisk) << "nothing written before F2";
        }
        EXPECT_TRUE(std::filesystem::exists(copy));
        save();
        EXPECT_EQ(readHostFile("docs/NOTES.TXT"), c.saved);
        EXPECT_FALSE(documentModified());
        EXPECT_FALSE(std::filesystem::exists(copy)) << "put back, the copy goes";
        runFormat = DocumentFormat{};
    }
}

// A copy that cannot be opened as its document (its directory gone; a long
// name, which only an existing file's short name reaches, whose file is
// gone) is refused, saying where the copy stays; a refusal of the copy
// itself names it once.
TEST_F(CommandLineFileTest, ACopyRefusedAsItsDocumentSaysWhereItStays) {
    std::filesystem::create_directories(directory / "kept");
    writeHostFile("kept/copy", "recovered");
    const std::string copy = hostPath("kept/copy"), missing = hostPath("kept/missing");
    struct Case {
        std::string document, copy, error;
    } cases[] = {
        {hostPath("gone/NOTES.TXT"), copy,
         "quire: '" + hostPath("gone/NOTES.TXT") + "': there is no directory '" + hostPath("gone") +
             "'; the copy stays in " + copy + "\n"},
        {hostPath("a-long-file-name.text"), copy,
         "quire: '" + hostPath("a-long-file-name.text") +
             "': a new file's name must be at most 12 characters of code page 437, and no other file's short "
             "name; the copy stays in " + copy + "\n"},
        {hostPath("NOTES.TXT"), missing, "quire: the copy '" + missing + "' cannot be opened\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        resetDosForTests();
        EXPECT_FALSE(startFromCopy(c.document, c.copy));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(readHostFile("kept/copy"), "recovered");
}

TEST_F(CommandLineFileTest, ACopyStaysUntilItsOwnTextIsSaved) {
    std::filesystem::create_directories(directory / "kept");
    writeHostFile("kept/copy", "recovered");
    writeHostFile("other.txt", "other");
    const std::string copy = hostPath("kept/copy");
    // Another file loaded over it, then saved: the copy's text was not.
    ASSERT_TRUE(startFromCopy(hostPath("NOTES.TXT"), copy)) << error;
    const uint8_t other[13] = "other.txt";
    ASSERT_TRUE(loadNamedFile(other));
    scriptText("X");
    dispatchScript();
    save();
    EXPECT_EQ(readHostFile("other.txt"), "Xther");
    EXPECT_TRUE(std::filesystem::exists(copy));
    // A save that fails keeps it too.
    ASSERT_TRUE(startFromCopy(hostPath("NOTES.TXT"), copy)) << error;
    std::filesystem::create_directory(directory / "NOTES.TXT");
    scriptKeys({extended(SCAN_F2), ESC_KEY});
    dispatchScript();
    EXPECT_TRUE(documentModified());
    EXPECT_TRUE(std::filesystem::exists(copy));
}

}  // namespace
