// The text file reader on arbitrary bytes: afterwards the line store must be
// whole, and a file refused for want of room must have changed nothing.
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
        if (chdir("/") == 0) rmdir(temporaryDirectory);
    });
    return true;
}

// A document of a few lines, one of them long, to be replaced.
void startWithDocument() {
    setDocument({"first", "a line long enough to take continuation blocks of its own....", ""});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = enterTemporaryDirectory();
    (void)ready;
    // An odd first byte also makes the pool small, so that refusals happen.
    unsigned limit = size > 0 && (data[0] & 1) ? 8 + data[0] : 0;
    startFreshEditor();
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
    setPoolLimitForTests(0);
    return 0;
}
