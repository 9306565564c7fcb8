// Text files read and written as UTF-8: each character stored as its code
// page 437 byte and written back as it came, what could not come back as
// it was (a character without a byte, a line over 255 characters, a byte
// the line rules drop or change) refused with its place, and every copy of
// the document (Save, recovery file) in its encoding.
#include <iconv.h>

#include <cerrno>

#include "tests/files/file_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// The C library's own table of code page 437, to hold ours against: the
// UTF-8 of each byte of `bytes`.
std::string utf8FromLibc(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "<no CP437 in iconv>";
    std::string in = bytes, out(4 * bytes.size() + 4, '\0');
    char* inPointer = in.data();
    char* outPointer = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    size_t done = iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1)) return "<iconv failed>";
    out.resize(out.size() - outLeft);
    return out;
}

std::string repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

class Utf8FileTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        useFormat(TextEncoding::Utf8, false);
    }
    void TearDown() override {
        runFormat = DocumentFormat{};
        FileTest::TearDown();
    }
    static void useFormat(TextEncoding encoding, bool lfEndsLines) {
        runFormat = DocumentFormat{encoding, lfEndsLines};
        documentFormat = runFormat;
    }
    // Loads `bytes` from a file and writes the document to another; the
    // bytes written, or "<refused>".
    std::string readAndWriteBack(const std::string& bytes) {
        writeHostFile("in.txt", bytes);
        if (!loadFile("in.txt")) return "<refused>";
        expectStoreIntact();
        if (!saveDocument(pathOf("out.txt"))) return "<not saved>";
        return readHostFile("out.txt");
    }
    static TextSurvey survey(const std::string& bytes) {
        return surveyText(FileBytes{std::vector<uint8_t>(bytes.begin(), bytes.end())});
    }
    // The characters one after the other, with `inserted` before character
    // `at`.
    static std::string joined(const std::vector<std::string>& characters, size_t at, const std::string& inserted) {
        std::string bytes;
        for (size_t i = 0; i <= characters.size(); ++i) {
            if (i == at) bytes += inserted;
            if (i < characters.size()) bytes += characters[i];
        }
        return bytes;
    }
};

TEST_F(Utf8FileTest, EveryUpperHalfCharacterIsReadAsItsByteAndWrittenBackAsItCame) {
    std::string upper;
    for (int b = 0x80; b < 0x100; ++b) upper.push_back(static_cast<char>(b));
    const std::string utf8 = utf8FromLibc(upper);
    ASSERT_GT(utf8.size(), upper.size()) << utf8;

    // From the file: each character one byte of the document.
    EXPECT_EQ(readAndWriteBack(utf8 + "\r\n" + utf8), utf8 + "\r\n" + utf8);
    EXPECT_EQ(documentLines(), (Lines{upper, upper}));
    for (int b = 0x80; b < 0x100; ++b) {
        SCOPED_TRACE(b);
        const std::string one = utf8FromLibc(std::string(1, static_cast<char>(b)));
        EXPECT_EQ(readAndWriteBack("x" + one + "y"), "x" + one + "y");
        EXPECT_EQ(documentLines(), Lines{std::string("x") + static_cast<char>(b) + "y"});
    }

    // From the document: typed bytes go out as their glyphs' UTF-8, ASCII
    // and control codes as themselves.
    setDocument({upper, std::string("\tA\x01\x7F", 4)});
    ASSERT_TRUE(saveDocument(pathOf("typed.txt")));
    EXPECT_EQ(readHostFile("typed.txt"), utf8 + "\r\n\tA\x01\x7F");
}

TEST_F(Utf8FileTest, WhatCannotBeWrittenBackAsItselfIsRefusedWithItsPlace) {
    struct Case {
        const char* what;
        std::string bytes;
        TextFault fault;
        char32_t character;  // the code point, or the first byte that is no UTF-8 or breaks a rule
        unsigned line, column;
        bool lfLineEnds = false;
    } cases[] = {
        {"copyright sign", "(c) \xC2\xA9 2024", TextFault::NoByte, 0xA9, 1, 5},
        {"euro sign on the second line", "price\n10 \xE2\x82\xAC", TextFault::NoByte, 0x20AC, 2, 4},
        {"o with double acute after two-byte characters", "\xC3\xA9\xC3\xA9\xC5\x91", TextFault::NoByte, 0x151, 1, 3},
        {"a Chinese character", "a\r\nb\r\n\xE4\xB8\xAD", TextFault::NoByte, 0x4E2D, 3, 1},
        {"an emoji", "ok \xF0\x9F\x98\x80", TextFault::NoByte, 0x1F600, 1, 4},
        {"Greek beta, which looks like the sharp s", "\xCE\xB2", TextFault::NoByte, 0x3B2, 1, 1},
        {"smiling face, a control code's symbol", "hi \xE2\x98\xBA", TextFault::ControlGlyph, 0x263A, 1, 4},
        {"eighth note", "\xE2\x99\xAA la", TextFault::ControlGlyph, 0x266A, 1, 1},
        {"section sign", "\xC2\xA7 1", TextFault::ControlGlyph, 0xA7, 1, 1},
        {"pilcrow", "x\n\xC2\xB6", TextFault::ControlGlyph, 0xB6, 2, 1},
        {"overlong NUL", "a\xC0\x80", TextFault::NotUtf8, 0xC0, 1, 2},
        {"overlong slash", "\xE0\x80\xAF", TextFault::NotUtf8, 0xE0, 1, 1},
        {"truncated at the end", "caf\xC3", TextFault::NotUtf8, 0xC3, 1, 4},
        {"truncated box drawing", "\xE2\x95 x", TextFault::NotUtf8, 0xE2, 1, 1},
        {"a surrogate", "\n\n\xED\xA0\x80", TextFault::NotUtf8, 0xED, 3, 1},
        {"a continuation byte alone", "ab\x80", TextFault::NotUtf8, 0x80, 1, 3},
        {"a code page 437 byte, not UTF-8", "caf\x82", TextFault::NotUtf8, 0x82, 1, 4},
        {"a byte no UTF-8 has", "\xFF", TextFault::NotUtf8, 0xFF, 1, 1},
        {"past U+10FFFF", "\xF4\x90\x80\x80", TextFault::NotUtf8, 0xF4, 1, 1},
        // What the line rules would cut, drop or change, counted in
        // characters as the others are.
        {"a 256th character of two bytes", "ok\r\n" + repeat("\xC3\xA9", 256), TextFault::LongLine, 0x82, 2, 256},
        {"300 characters of three bytes", repeat("\xE2\x95\x90", 300) + "\r\nz", TextFault::LongLine, 0xCD, 1, 256},
        {"a long line after an LF kept as text", repeat("a", 200) + "\n" + repeat("\xC3\xA9", 100),
         TextFault::LongLine, 0x82, 2, 55},
        {"a CR alone", "\xC3\xA9\r\xC3\xA9\r\n", TextFault::LoneCr, 0x0D, 1, 2},
        {"a CR at the end", "ab\r\nc\r", TextFault::LoneCr, 0x0D, 2, 2},
        {"a CR before CR LF", "ab\r\r\n", TextFault::LoneCr, 0x0D, 1, 3},
        {"a Ctrl-Z inside", "\xC3\xA9\x1A\xC3\xA9", TextFault::CtrlZ, 0x1A, 1, 2},
        {"a Ctrl-Z at the end", "\xC3\xA9\r\n\x1A", TextFault::CtrlZ, 0x1A, 2, 1},
        {"an LF right after CR LF, which ends a line", "a\r\n\n\xC3\xA9", TextFault::OtherLineEnd, 0x0A, 2, 1},
        {"CR LF among LF line ends", "a\nb\r\nc\n", TextFault::OtherLineEnd, 0x0D, 2, 2, true},
        {"LF among CR LF line ends", "\xC3\xA9\r\nb\nc", TextFault::OtherLineEnd, 0x0A, 2, 2, true},
        {"the first fault, before one of the encoding", "a\x1A\xC2\xA9", TextFault::CtrlZ, 0x1A, 1, 2},
        {"the first fault, after one of the encoding", "\xC2\xA9\x1A", TextFault::NoByte, 0xA9, 1, 1},
        {"the first fault, and bytes no UTF-8 has a piece later", repeat("a", 63) + "\x1A" + repeat("\xF5", 8) +
         repeat("b", 128), TextFault::CtrlZ, 0x1A, 1, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useFormat(TextEncoding::Utf8, c.lfLineEnds);
        const TextSurvey s = survey(c.bytes);
        EXPECT_EQ(s.fault, c.fault);
        EXPECT_EQ(static_cast<unsigned>(s.faultCharacter), static_cast<unsigned>(c.character));
        EXPECT_EQ(s.faultLine, c.line);
        EXPECT_EQ(s.faultColumn, c.column);

        // Loaded, it is the ERROR banner and nothing changes.
        setDocument({"kept"});
        scriptKeys({ESC_KEY});
        writeHostFile("bad.txt", c.bytes);
        EXPECT_FALSE(loadFile("bad.txt"));
        EXPECT_TRUE(errorBannerShown());
        EXPECT_EQ(documentLines(), Lines{"kept"});
        expectStoreIntact();
        resetScreen();
    }
}

// A text of some hundred bytes is read in pieces of its own, not one
// character at a time: each fault of the encoding, put before each
// character of such a text in turn (so at every place of a piece, and across
// their edges), must be found there, and the text without it taken whole.
TEST_F(Utf8FileTest, AFaultIsFoundWhereverItStandsInALongText) {
    // Characters of one, two and three bytes and line ends, in a pattern
    // that repeats out of step with any power of two.
    const std::vector<std::string> pattern = {"a", "\xC3\xA9", "b", "c", "\xE2\x95\x90", "\xC3\xBC", "d", "\t",
                                              "\xCE\xB1", "\xE2\x96\x91", "e", "\r\n", "\xC2\xBD", "f", "g"};
    std::vector<std::string> characters;
    for (size_t i = 0; i < 260; ++i) characters.push_back(pattern[i * 7 % pattern.size()]);
    const std::string text = joined(characters, 0, "");
    ASSERT_GT(text.size(), 400u);
    // The text alone comes back as it is.
    EXPECT_EQ(readAndWriteBack(text), text);

    struct Fault {
        const char* what;
        std::string bytes;
        TextFault fault;
        char32_t character;
        unsigned offset = 0;  // characters of the fault's own bytes before the faulty one
    } faults[] = {
        {"a continuation byte alone", "\x80", TextFault::NotUtf8, 0x80},
        {"one more after a character of two bytes", "\xC3\xA9\xA9", TextFault::NotUtf8, 0xA9, 1},
        {"a lead byte with nothing after it", "\xC3", TextFault::NotUtf8, 0xC3},
        {"box drawing cut short", "\xE2\x95", TextFault::NotUtf8, 0xE2},
        {"an overlong NUL", "\xC0\x80", TextFault::NotUtf8, 0xC0},
        {"a surrogate", "\xED\xA0\x80", TextFault::NotUtf8, 0xED},
        {"a byte no UTF-8 has", "\xFF", TextFault::NotUtf8, 0xFF},
        {"the euro sign", "\xE2\x82\xAC", TextFault::NoByte, 0x20AC},
        {"o with double acute", "\xC5\x91", TextFault::NoByte, 0x151},
        {"an emoji", "\xF0\x9F\x98\x80", TextFault::NoByte, 0x1F600},
        {"a smiling face", "\xE2\x98\xBA", TextFault::ControlGlyph, 0x263A},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        unsigned line = 1, column = 1;
        for (size_t at = 0; at <= characters.size(); ++at) {
            const TextSurvey s = survey(joined(characters, at, f.bytes));
            ASSERT_EQ(s.fault, f.fault) << "before character " << at;
            ASSERT_EQ(static_cast<unsigned>(s.faultCharacter), static_cast<unsigned>(f.character)) << at;
            ASSERT_EQ(s.faultLine, line) << at;
            ASSERT_EQ(s.faultColumn, column + f.offset) << at;
            if (at == characters.size()) break;
            if (characters[at] == "\r\n") {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
    }
}

// The same for what the line rules would drop or change, in texts of CR LF
// and of LF line ends, each put after 0 to 63 more characters, so that
// every line end meets every place of a piece too.
TEST_F(Utf8FileTest, WhatTheLineRulesWouldChangeIsFoundWhereverItStands) {
    const std::vector<std::string> pattern = {"a", "\xC3\xA9", "b", "\xE2\x95\x90", "c", "\n", "d",
                                              "\t", "\xCE\xB1", "e", "f", "\n", "g"};
    struct Fault {
        const char* what;
        bool lfEndsLines;
        std::string bytes;
        TextFault fault;
        bool onlyAfterALineEnd = false;  // elsewhere the file is taken
        bool column256 = false;          // at the line's 256th character, not where it was put
        bool laterBeforeAnEnd = false;   // before the first line end, it makes the later ones faults
    } faults[] = {
        {"a Ctrl-Z", false, "\x1A", TextFault::CtrlZ},
        {"a Ctrl-Z", true, "\x1A", TextFault::CtrlZ},
        {"a CR alone", false, "\rx", TextFault::LoneCr},
        {"a CR alone", true, "\rx", TextFault::LoneCr},
        {"an LF after CR LF", false, "\n", TextFault::OtherLineEnd, true},
        {"CR LF among LF line ends", true, "\r\n", TextFault::OtherLineEnd, false, false, true},
        {"256 characters", false, repeat("\xC3\xA9", 256), TextFault::LongLine, false, true},
        {"256 characters", true, repeat("\xC3\xA9", 256), TextFault::LongLine, false, true},
    };
    for (const Fault& f : faults) {
        useFormat(TextEncoding::Utf8, f.lfEndsLines);
        for (unsigned shift = 0; shift < 64; ++shift) {
            SCOPED_TRACE(std::string(f.what) + (f.lfEndsLines ? ", LF line ends" : ", CR LF line ends") + ", after " +
                         std::to_string(shift));
            std::vector<std::string> characters(shift, "x");
            for (size_t i = 0; i < 130; ++i) {
                const std::string& c = pattern[i * 5 % pattern.size()];
                characters.push_back(c == "\n" && !f.lfEndsLines ? "\r\n" : c);
            }
            const std::string text = joined(characters, 0, "");
            ASSERT_EQ(survey(text).fault, TextFault::None);
            ASSERT_EQ(survey(text + "\r").fault, TextFault::LoneCr);
            unsigned line = 1, column = 1;
            bool afterEnd = false, endSeen = false;
            for (size_t at = 0; at <= characters.size(); ++at) {
                const TextSurvey s = survey(joined(characters, at, f.bytes));
                const bool faulty = !f.onlyAfterALineEnd || afterEnd;
                ASSERT_EQ(s.fault, faulty ? f.fault : TextFault::None) << "before character " << at;
                if (faulty && (endSeen || !f.laterBeforeAnEnd)) {
                    ASSERT_EQ(s.faultLine, line) << at;
                    ASSERT_EQ(s.faultColumn, f.column256 ? 256 : column) << at;
                }
                if (at == characters.size()) break;
                afterEnd = characters[at].back() == '\n';
                endSeen |= afterEnd;
                line += afterEnd;
                column = afterEnd ? 1 : column + 1;
            }
        }
    }
}

TEST_F(Utf8FileTest, LineRulesHoldAroundCharactersOfSeveralBytes) {
    const std::string e = "\xC3\xA9";           // é, 0x82
    const std::string box = "\xE2\x95\x90";     // ═, 0xCD
    // Byte 2,047 of the file is the CR, byte 2,048 the LF, with é before
    // and after: where a reader reading 2,048-byte pieces would cut.
    std::string atPiece = repeat(repeat("a", 100) + "\r\n", 20) + "aaaaa" + e + "\r\n" + e + "z";
    Lines atPieceLines(20, repeat("a", 100));
    atPieceLines.push_back("aaaaa\x82");
    atPieceLines.push_back("\x82z");
    ASSERT_EQ(atPiece[2047], '\r');
    ASSERT_EQ(atPiece[2048], '\n');

    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
        std::string writtenBack;
    } cases[] = {
        {"caf\xC3\xA9 na\xC3\xAFve", "caf\xC3\xA9 na\xC3\xAFve", {"caf\x82 na\x8Bve"}, "caf\xC3\xA9 na\xC3\xAFve"},
        {"255 characters of two bytes are one line", repeat(e, 255) + "\r\n" + repeat(box, 255),
         {repeat("\x82", 255), repeat("\xCD", 255)}, repeat(e, 255) + "\r\n" + repeat(box, 255)},
        {"a CR LF where pieces would meet", atPiece, atPieceLines, atPiece},
        {"an LF that ends no line is text", e + "\r\n" + e + "\n" + e + "\n\r\n",
         {"\x82", "\x82\n\x82\n", ""}, e + "\r\n" + e + "\n" + e + "\n\r\n"},
        {"control codes are themselves", std::string("\t\x01\0\x7F", 4), {std::string("\t\x01\0\x7F", 4)},
         std::string("\t\x01\0\x7F", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readAndWriteBack(c.bytes), c.writtenBack);
        EXPECT_EQ(documentLines(), c.lines);
    }

    // With LF line ends, each file keeps the line end it was read with.
    useFormat(TextEncoding::Utf8, true);
    EXPECT_EQ(readAndWriteBack(e + "\n" + box + "\n"), e + "\n" + box + "\n");
    EXPECT_EQ(documentLines(), (Lines{"\x82", "\xCD", ""}));
    EXPECT_EQ(readAndWriteBack(e + "\r\n" + box + "\r\n\r\n"), e + "\r\n" + box + "\r\n\r\n");
    EXPECT_EQ(documentLines(), (Lines{"\x82", "\xCD", "", ""}));
}

TEST_F(Utf8FileTest, TheFormatIsTheDocumentsFromItsLoadToTheNextLoadOrNew) {
    // Read as code page 437, the same bytes stay bytes, and go back so.
    useFormat(TextEncoding::Cp437, false);
    EXPECT_EQ(readAndWriteBack("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(documentLines(), Lines{"caf\xC3\xA9"});
    EXPECT_EQ(documentFormat.encoding, TextEncoding::Cp437);

    useFormat(TextEncoding::Utf8, true);
    writeHostFile("dos.txt", "caf\xC3\xA9\r\nx");
    ASSERT_TRUE(loadFile("dos.txt"));
    EXPECT_EQ(documentFormat, (DocumentFormat{TextEncoding::Utf8, false})) << "CR LF, as the file had";
    // The recovery file of the changed document is what Save would write.
    scriptText("Z");
    dispatchScript();
    char written[HOST_PATH_SIZE] = {};
    ASSERT_EQ(writeRecoveryFile(written), RecoveryOutcome::Written);
    std::ifstream in(written, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Zaf\xC3\xA9\r\nx");
    std::filesystem::remove(written);

    // New gives the run's format back: LF alone, as for a new file.
    newDocument();
    EXPECT_EQ(documentFormat, runFormat);
}

// What is typed or pasted into a document that promises to come back as it
// was must come back from its file: a Ctrl-Z would be dropped at the next
// load, and an LF typed into a line (Ctrl-J, Ctrl-Enter) would come back as
// a line end where LF ends lines, or in a UTF-8 document read with CR LF
// where it stands right after a line end. A code page 437 document takes
// a Ctrl-Z, as DOS editors did, and an LF where CR LF ends lines.
TEST_F(Utf8FileTest, ACharacterTheDocumentCannotGiveBackDoesNothing) {
    struct Case {
        TextEncoding encoding;
        bool lfEndsLines;    // how the run reads
        bool documentLf;     // how the document's file ends its lines
        Lines after;
    } cases[] = {
        {TextEncoding::Utf8, false, false, {"x", "ay"}},
        {TextEncoding::Utf8, true, true, {"x", "ay"}},
        {TextEncoding::Utf8, true, false, {"x", "ay"}},
        {TextEncoding::Cp437, true, true, {"x", "a\x1A\x1A" "y"}},
        {TextEncoding::Cp437, true, false, {"x", "a\x1A\x1A" "y"}},
        {TextEncoding::Cp437, false, false, {"x", "\na\x1A\n\x1A" "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.encoding)) + (c.lfEndsLines ? " --unix" : "") +
                     (c.documentLf ? " LF" : " CR LF"));
        runFormat = DocumentFormat{c.encoding, c.lfEndsLines};
        setDocument({"x", ""});
        documentFormat = DocumentFormat{c.encoding, c.documentLf};
        scriptKeys({extended(SCAN_DOWN)});
        scriptText("\na\x1A\n");
        scriptPaste("\x1A" "y");
        dispatchScript();
        EXPECT_EQ(documentLines(), c.after);
        if (c.encoding == TextEncoding::Cp437) continue;
        ASSERT_TRUE(saveDocument(pathOf("typed.txt")));
        scriptKeys({ESC_KEY});  // for the ERROR banner of a refusal
        const bool loaded = loadFile("typed.txt");
        clearScript();
        EXPECT_TRUE(loaded);
        EXPECT_EQ(documentLines(), c.after) << "what the file gave back";
    }
}

}  // namespace
