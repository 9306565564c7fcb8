// The text file reader on arbitrary bytes, read as code page 437 or as
// UTF-8: afterwards the line store must be whole, and a refused file must
// have changed nothing; a small file may be refused only in UTF-8, for a
// fault it names the place of. A UTF-8 file that is taken must be written
// back byte for byte. With Unix line ends on, no line may hold an LF, and
// a code page 437 file of LF-ended lines that the format keeps as they are
// must be written back byte for byte too. What is written back must read
// as the same document.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vector>

#include "console/cp437.h"
#include "host/dos.h"
#include "editor/editor.h"
#include "files/files.h"
#include "store/line_store.h"
#include "tests/support/editor_model.h"
#include "tests/support/key_script.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "read_document: %s\n", what);
    std::abort();
}

char temporaryDirectory[64];

bool enterTemporaryDirectory() {
    // Memory-backed where the machine has it: every input is a file.
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::snprintf(temporaryDirectory, sizeof temporaryDirectory, "%s/qfuzz-XXXXXX", base);
    if (!mkdtemp(temporaryDirectory) || chdir(temporaryDirectory) != 0) fail("no temporary directory");
    std::atexit([] {
        unlink("INPUT.TXT");
        unlink("OUTPUT.TXT");
        if (chdir("/") == 0) rmdir(temporaryDirectory);
    });
    return true;
}

// No CR, no Ctrl-Z and no line over 255 characters: bytes that LF-ended
// lines hold exactly.
bool keptExactly(const uint8_t* data, size_t size) {
    size_t length = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0x0D || data[i] == 0x1A) return false;
        length = data[i] == 0x0A ? 0 : length + 1;
        if (length > 255) return false;
    }
    return true;
}

std::string fileBytes(const char* name) {
    std::string bytes;
    FILE* f = std::fopen(name, "rb");
    if (!f) fail("cannot read the written file");
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<char>(c));
    std::fclose(f);
    return bytes;
}

// A document of a few lines, one of them long, to be replaced.
void startWithDocument() {
    setDocument({"first", "a line long enough to take continuation blocks of its own....", ""});
}

// Writes `bytes` to INPUT.TXT and reads it into the document.
bool load(const std::string& bytes) {
    FILE* f = std::fopen("INPUT.TXT", "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        fail("cannot write the input file");
    FileHandle handle = openFile("INPUT.TXT");
    if (handle == NO_FILE) fail("cannot open the input file");
    bool loaded = readDocument(handle);
    closeFile(handle);
    return loaded;
}

// The bytes as UTF-8 text: ASCII as itself, the upper half as its glyphs.
std::string asUtf8(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) out.append(CP437_TEXT_UTF8[b].bytes, CP437_TEXT_UTF8[b].length);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = enterTemporaryDirectory();
    (void)ready;
    // An odd first byte also makes the pool small, so that refusals happen;
    // its second bit turns Unix line ends on, its third UTF-8; with its
    // fourth too, the file is the input written as UTF-8 text, which must
    // read as the input itself read as code page 437.
    const uint8_t flags = size > 0 ? data[0] : 0;
    unsigned limit = (flags & 1) ? 8 + flags : 0;
    bool unixLines = flags & 2;
    bool utf8 = flags & 4;
    bool encoded = utf8 && (flags & 8);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string file = encoded ? asUtf8(input) : input;
    startFreshEditor();
    runFormat = DocumentFormat{utf8 ? TextEncoding::Utf8 : TextEncoding::Cp437, unixLines};
    startWithDocument();
    setPoolLimitForTests(limit);

    std::vector<std::string> before = documentLines();
    scriptKeys({ESC_KEY});  // for the ERROR banner of a refused file
    bool loaded = load(file);

    if (const char* broken = checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd)) fail(broken);
    if (!loaded && documentLines() != before) fail("a refused file changed the document");
    if (loaded != (scriptRemaining() == 1)) fail("the banner and the result disagree");
    if (limit == 0 && !loaded) {
        FileBytes bytes{std::vector<uint8_t>(file.begin(), file.end())};
        TextSurvey survey = surveyText(bytes);
        // UTF-8 text made from bytes has every character a byte: only the
        // line rules can refuse it.
        const bool ofEncoding = survey.fault == TextFault::NotUtf8 || survey.fault == TextFault::NoByte ||
                                survey.fault == TextFault::ControlGlyph;
        if (!utf8 || survey.fault == TextFault::None || (encoded && ofEncoding)) fail("a small file was refused");
        if (survey.faultLine < 1 || survey.faultLine > 1 + std::count(file.begin(), file.end(), '\n') ||
            survey.faultColumn < 1 || survey.faultColumn > file.size())
            fail("a refusal named no place in the file");
    }
    if (encoded && loaded) {
        const std::vector<std::string> lines = documentLines();
        runFormat.encoding = TextEncoding::Cp437;
        setPoolLimitForTests(0);
        if (!load(input) || documentLines() != lines) fail("UTF-8 text read otherwise than its bytes");
        runFormat.encoding = TextEncoding::Utf8;
        if (!load(file)) fail("UTF-8 text that fitted no longer loads");
    }
    if ((unixLines || utf8) && loaded) {
        const std::vector<std::string> lines = documentLines();
        if (unixLines)
            for (const std::string& line : lines)
                if (line.find('\n') != std::string::npos) fail("an LF was kept inside a line");
        PathText out{};
        std::memcpy(out.text, "OUTPUT.TXT", 10);
        out.length = 10;
        if (!saveDocument(out)) fail("the document could not be written back");
        std::string written = fileBytes("OUTPUT.TXT");
        if (utf8 && written != file) fail("a UTF-8 file was not written back as it was read");
        if (unixLines && keptExactly(reinterpret_cast<const uint8_t*>(file.data()), file.size()) && written != file)
            fail("a Unix file was not written back as it was read");
        setPoolLimitForTests(0);
        FileHandle handle = openFile("OUTPUT.TXT");
        if (handle == NO_FILE || !readDocument(handle)) fail("what was written back cannot be read");
        closeFile(handle);
        if (documentLines() != lines) fail("what was written back reads as another document");
    }
    runFormat = DocumentFormat{};
    setPoolLimitForTests(0);
    return 0;
}
