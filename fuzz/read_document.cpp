// The text file reader on arbitrary bytes: afterwards the line store must be
// whole, and a file refused for want of room must have changed nothing.
// With Unix line ends on, no line may hold an LF, and a file of LF-ended
// lines that the format keeps as they are must be written back byte for byte.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vector>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = enterTemporaryDirectory();
    (void)ready;
    // An odd first byte also makes the pool small, so that refusals happen;
    // its second bit turns Unix line ends on.
    unsigned limit = size > 0 && (data[0] & 1) ? 8 + data[0] : 0;
    bool unixLines = size > 0 && (data[0] & 2);
    startFreshEditor();
    lineEnds = LineEnds{unixLines, unixLines};
    startWithDocument();
    setPoolLimitForTests(limit);

    FILE* f = std::fopen("INPUT.TXT", "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) fail("cannot write the input file");
    std::vector<std::string> before = documentLines();
    FileHandle handle = openFile("INPUT.TXT");
    if (handle == NO_FILE) fail("cannot open the input file");
    scriptKeys({ESC_KEY});  // for the ERROR banner of a refused file
    bool loaded = readDocument(handle);
    closeFile(handle);

    if (const char* broken = checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd)) fail(broken);
    if (!loaded && documentLines() != before) fail("a refused file changed the document");
    if (loaded != (scriptRemaining() == 1)) fail("the banner and the result disagree");
    if (limit == 0 && !loaded) fail("a small file was refused");
    if (unixLines && loaded) {
        for (const std::string& line : documentLines())
            if (line.find('\n') != std::string::npos) fail("an LF was kept inside a line");
        if (keptExactly(data, size)) {
            PathText out{};
            std::memcpy(out.text, "OUTPUT.TXT", 10);
            out.length = 10;
            if (!saveDocument(out)) fail("the document could not be written back");
            std::string written = fileBytes("OUTPUT.TXT");
            if (written.size() != size || std::memcmp(written.data(), data, size) != 0)
                fail("a Unix file was not written back as it was read");
        }
    }
    lineEnds = LineEnds{};
    setPoolLimitForTests(0);
    return 0;
}
