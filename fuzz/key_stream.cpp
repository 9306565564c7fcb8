// Arbitrary terminal bytes through the real key decoder into a fresh editor,
// one key at a time, as the program's main loop would take them: every
// command is reached, the dialogs included, which read their keys from the
// same stream. The drives are a temporary tree of files, directories and
// long names of the input's own (C: as well, so that nothing outside it can
// be named), and printing goes to a printer library that is not there.
// After every key the line store must be whole, the editing position
// consistent, and the screen must show what the state says: the window rows,
// the status numbers, the mode indicator and the cursor.
//
// The first byte chooses a starting document, a starting position in it,
// the mode, and whether the pool is nearly full, so that refusals for want
// of room come often: short inputs reach deep states that way. The second
// chooses the decoder settings and whether a block is marked, seeds how the
// rest is cut into reads and where the wait for more bytes runs out, and
// for half the inputs turns the bytes from 0xDC up into whole key
// sequences, which random bytes almost never spell.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/printer.h"
#include "console/terminal/key_decoder.h"
#include "editor/editor.h"
#include "main_loop/main_loop.h"
#include "store/line_store.h"
#include "tests/support/editor_model.h"
#include "tests/support/key_script.h"

namespace {

// Every key repaints the whole window, which under the sanitizers costs
// tens of microseconds, so the bounded run that every test build makes
// takes only the first bytes of its inputs and gets its depth from the
// starting documents and the nearly full pool. libFuzzer runs have the time
// to walk far from the start.
#ifdef QUIRE_LIBFUZZER
constexpr size_t MAX_INPUT_BYTES = 1024;
#else
constexpr size_t MAX_INPUT_BYTES = 24;
#endif

[[noreturn]] void fail(const char* what, unsigned keyIndex) {
    std::fprintf(stderr, "key_stream: after key %u: %s\n", keyIndex, what);
    std::fprintf(stderr, "  line %u of %u, column %u, window row %u, screen column %u, first column %u, block [%u, %u)\n",
                 editor.lineNumber, editor.lineCount, editor.column, editor.windowRow, editor.screenColumn,
                 editor.firstColumn, editor.blockBegin, editor.blockEnd);
    std::abort();
}

// The tree each input starts in: drive C: is `root`/c, drive D: (current)
// `root`/d, the state directory `root`/state. Whatever a key writes lands
// inside it, and it goes whole after the input.
char root[64];

void putFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void makeInputTree() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::snprintf(root, sizeof root, "%s/qkeys-XXXXXX", base);
    if (!mkdtemp(root)) {
        std::fprintf(stderr, "key_stream: no temporary directory\n");
        std::abort();
    }
    const std::string r = root, c = r + "/c", d = r + "/d";
    for (const std::string& dir : {c, c + "/OTHER", d, d + "/sub", d + "/sub/a directory with a long name",
                                   d + "/EMPTYDIR", r + "/state"})
        mkdir(dir.c_str(), 0755);
    // Snapshots and recovery files, should a command make one, stay inside.
    setenv("XDG_STATE_HOME", (r + "/state").c_str(), 1);
    setenv("TMPDIR", (r + "/state").c_str(), 1);
    putFile(c + "/C.TXT", "on drive C\r\n");
    putFile(d + "/A.TXT", "first\r\nsecond line\r\n\r\n" + std::string(300, 'w') + "\r\nlast");
    putFile(d + "/a file with a long name.text", "long\r\nname\r\n");
    putFile(d + "/EMPTY.TXT", "");
    putFile(d + "/.hidden", "hidden\r\n");
    putFile(d + "/\xc3\xa9t\xc3\xa9.txt", "accents\r\n");
    putFile(d + "/sub/B.TXT", std::string(40, 'b') + "\r\n" + std::string(90, 'B'));
    putFile(d + "/sub/a directory with a long name/deep.txt", "deep\r\n");
    mkfifo((d + "/pipe").c_str(), 0644);
    if (symlink("A.TXT", (d + "/LINK.TXT").c_str()) != 0 || link((d + "/A.TXT").c_str(), (d + "/HARD.TXT").c_str()) != 0) {
        std::fprintf(stderr, "key_stream: cannot link in %s\n", root);
        std::abort();
    }
    mapDriveForTests('C', c.c_str());
    mapDriveForTests('D', d.c_str());
    selectDrive('D' - 'A');
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void removeInputTree() {
    if (nftw(root, removeEntry, 16, FTW_DEPTH | FTW_PHYS) != 0) {
        std::fprintf(stderr, "key_stream: cannot remove %s\n", root);
        std::abort();
    }
}

// Keys in the forms terminals send them, a few protocols mixed, the
// brackets of a paste, and undo and redo in their forms.
constexpr const char* TOKENS[] = {
    "\x1b[A",     "\x1b[B",     "\x1b[C",      "\x1b[D",      "\x1b[H",      "\x1b[F",
    "\x1b[5~",    "\x1b[6~",    "\x1b[2~",     "\x1b[3~",     "\x1b[5;5~",   "\x1b[6;5~",
    "\x1bOQ",     "\x1bOR",     "\r",          "\x7f",        "\x1b[110;6u", "\x1b[121;6u",
    "\x1b[98;6u", "\x1b[107;6u", "\x1b[104;6u", "\x1b[109;6u", "\x1b[111;6u", "\x1b[100;6u",
    "\x1b",       "0123456789abcdef", "\t", "\xc3\xa9", "\x1b[200~", "\x1b[201~",
    "\x1b[21~",   "\x1bOP",     "\x1b\x7f",     "\x1br",       "\x1b[127;4u", "\x1b[27;3;127~",
};
// Bytes from here up stand for the tokens.
constexpr unsigned FIRST_TOKEN = 0x100 - std::size(TOKENS);

std::vector<uint8_t> expandTokens(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] < FIRST_TOKEN) {
            bytes.push_back(data[i]);
            continue;
        }
        const char* token = TOKENS[data[i] - FIRST_TOKEN];
        bytes.insert(bytes.end(), token, token + std::strlen(token));
    }
    return bytes;
}

void collect(const DecodedEvent& event, void* context) {
    if (event.kind == DecodedKind::Key)
        static_cast<std::vector<ScriptedKey>*>(context)->push_back({event.key, event.shift});
}

// The starting documents: the one empty line of a fresh start; a few lines,
// one with continuation blocks; more lines than the window, one of them
// full and several past column 80; and enough lines that the store's
// remembered positions come into play.
constexpr unsigned DOCUMENT_LINES[] = {1, 3, 40, 300};

// Line i of document `which` is `length` copies of `ch`.
void startingLine(unsigned which, unsigned i, uint8_t& ch, unsigned& length) {
    switch (which) {
    case 1:
        ch = 'x';
        length = i == 1 ? 62 : i == 0 ? 5 : 0;
        break;
    case 2:
        ch = static_cast<uint8_t>('a' + i % 26);
        length = i == 7 ? MAX_LINE_LENGTH : (i * 37) % 120;
        break;
    default:
        ch = static_cast<uint8_t>('A' + i % 26);
        length = i % 31;
        break;
    }
}

void buildDocument(unsigned which) {
    if (which == 0) return;
    std::vector<std::string> lines;
    for (unsigned i = 0; i < DOCUMENT_LINES[which]; ++i) {
        uint8_t ch;
        unsigned length;
        startingLine(which, i, ch, length);
        lines.emplace_back(length, static_cast<char>(ch));
    }
    setDocument(lines);
}

// The starting position: the start, the window's last row, the last line,
// or on a long line near its end, at the screen's right or left edge.
void placeAt(unsigned where, bool leftEdge) {
    EditorState& e = editor;
    switch (where) {
    case 1:
        e.lineNumber = static_cast<uint16_t>(e.lineCount < WINDOW_ROWS - 1 ? e.lineCount : WINDOW_ROWS - 1);
        e.windowRow = static_cast<uint8_t>(e.lineNumber + 1);
        break;
    case 2: documentBottom(); break;
    case 3:
        e.lineNumber = static_cast<uint16_t>(e.lineCount < 8 ? e.lineCount : 8);
        e.windowRow = static_cast<uint8_t>(e.lineNumber + 1);
        e.column = leftEdge ? 200 : 254;
        e.screenColumn = leftEdge ? 1 : SCREEN_COLS;
        e.firstColumn = static_cast<uint16_t>(e.column - e.screenColumn + 1);
        break;
    default: break;
    }
    refreshText();
    drawStatus();
    placeCursor();
}

void checkState(unsigned keyIndex) {
    if (const char* broken = checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd))
        fail(broken, keyIndex);
    const EditorState& e = editor;
    if (e.lineNumber < 1 || e.lineNumber > e.lineCount) fail("lineNumber is outside 1 … lineCount", keyIndex);
    if (e.column < 1 || e.column > MAX_COLUMN) fail("column is outside 1 … 256", keyIndex);
    if (e.windowRow < 1 || e.windowRow > WINDOW_ROWS) fail("windowRow is outside 1 … 21", keyIndex);
    if (e.screenColumn < 1 || e.screenColumn > SCREEN_COLS) fail("screenColumn is outside 1 … 80", keyIndex);
    if (e.firstColumn < 1) fail("firstColumn is below 1", keyIndex);
    if (e.screenColumn != e.column - e.firstColumn + 1) fail("screenColumn is not column - firstColumn + 1", keyIndex);
    if (e.lineNumber + 1 < e.windowRow) fail("the window starts above the top sentinel", keyIndex);
}

bool showsErrorBanner() {
    constexpr int ERROR_ROW = 10;
    for (int c = 0; c < SCREEN_COLS; ++c)
        if (screen.cells[ERROR_ROW][c].attr != ATTR_ERROR) return false;
    return true;
}

bool fieldShows(int column, int width, unsigned value) {
    char digits[8];
    int n = std::snprintf(digits, sizeof digits, "%u", value);
    for (int i = 0; i < width; ++i) {
        uint8_t want = i < n ? static_cast<uint8_t>(digits[i]) : ' ';
        if (screen.cells[23][column + i].ch != want) return false;
    }
    return true;
}

// Window row r (1 … 21) must show its line from firstColumn on, highlighted
// when it is marked. `bannerLeft` says the ERROR banner was shown and may
// still cover its row, which its caller is free to leave to the next repaint.
void checkWindowRow(int r, unsigned keyIndex, bool& bannerLeft) {
    constexpr int BANNER_ROW = 10;
    int row = r + 1;
    unsigned line = editor.lineNumber - editor.windowRow + static_cast<unsigned>(r);
    Cell want[SCREEN_COLS];
    for (Cell& c : want) c = {' ', ATTR_TEXT};
    if (line <= editor.lineCount + 1u) {
        locateLine(line);
        loadWorkingLine();
        uint8_t attr = editor.blockBegin <= line && line < editor.blockEnd ? ATTR_INVERSE : ATTR_TEXT;
        for (unsigned c = 0; c < SCREEN_COLS; ++c) {
            unsigned at = editor.firstColumn + c;  // a line column, from 1
            want[c] = {at <= workingLine.length ? workingLine.text[at - 1] : static_cast<uint8_t>(' '), attr};
        }
    }
    if (std::memcmp(want, screen.cells[row], sizeof want) == 0) {
        if (row == BANNER_ROW) bannerLeft = false;
        return;
    }
    if (row == BANNER_ROW && bannerLeft && showsErrorBanner()) return;
    static char what[64];
    std::snprintf(what, sizeof what, "window row %d does not show line %u", r, line);
    fail(what, keyIndex);
}

// What the screen must show after a key: the current line's row (or the
// whole window), the status numbers, the mode indicator and the cursor.
void checkScreen(unsigned keyIndex, bool& bannerLeft, bool wholeWindow) {
    // The check reads lines through the store; the editor must not depend on
    // what it leaves behind, but nothing is gained by changing it.
    LinePosition savedPosition = linePosition;
    WorkingLine savedLine = workingLine;
    if (wholeWindow)
        for (int r = 1; r <= WINDOW_ROWS; ++r) checkWindowRow(r, keyIndex, bannerLeft);
    else
        checkWindowRow(editor.windowRow, keyIndex, bannerLeft);
    linePosition = savedPosition;
    workingLine = savedLine;

    if (!fieldShows(53, 5, editor.lineCount)) fail("the status line's Total is not lineCount", keyIndex);
    if (!fieldShows(66, 5, editor.lineNumber)) fail("the status line's Line is not lineNumber", keyIndex);
    if (!fieldShows(76, 3, editor.column)) fail("the status line's Col is not column", keyIndex);
    bool indicatorInsert = screen.cells[1][74].ch == 'I';
    if (indicatorInsert != editor.insertMode) fail("the mode indicator disagrees with insertMode", keyIndex);
    if (!cursorVisible()) fail("the cursor is hidden", keyIndex);
    if (screen.cursorRow != editor.windowRow + 1 || screen.cursorColumn != editor.screenColumn - 1)
        fail("the cursor is not at the editing position", keyIndex);
}


// Runs the keys as the main loop would, checking after each; the whole
// window after each read's keys (`readEnds` holds the index of each read's
// last key) and after any key that took further keys, which a dialog or
// the ERROR banner did. Checking the whole window after every key would
// cost more than the keys; a row left stale stays so until the next full
// repaint, so checking it after every read still finds it. The run ends
// where the keys do, also inside a dialog, and at Exit.
void runKeys(const std::vector<ScriptedKey>& keys, const std::vector<size_t>& readEnds) {
    bool bannerLeft = false;
    unsigned keyIndex = 0;
    size_t nextRead = 0;
    clearScript();
    scriptKeys(keys);
    while (scriptRemaining() > 0) {
        const size_t before = scriptRemaining();
        KeyEvent key = readKey();
        try {
            dispatchKey(key, readShiftState());
        } catch (const ScriptEnded&) {
            return;
        } catch (const ProcessExited&) {
            return;
        }
        keyIndex += static_cast<unsigned>(before - scriptRemaining());
        if (showsErrorBanner()) bannerLeft = true;
        checkState(keyIndex);
        bool readEnded = false;
        while (nextRead < readEnds.size() && readEnds[nextRead] <= keyIndex) {
            ++nextRead;
            readEnded = true;
        }
        checkScreen(keyIndex, bannerLeft, readEnded || before - scriptRemaining() > 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    if (size > MAX_INPUT_BYTES) size = MAX_INPUT_BYTES;
    const uint8_t start = data[0], decoding = data[1];
    data += 2;
    size -= 2;

    clearScript();
    resetScreen();
    setPoolLimitForTests(0);
    resetLineStore();
    resetDosForTests();
    usePrinterLibraryForTests("libquire-fuzz-no-printer.so.2");
    makeInputTree();
    startEditor();
    buildDocument(start & 3);
    placeAt((start >> 2) & 3, (start & 0x80) != 0);
    if (start & 0x10) toggleInsert();
    if (decoding & 8) {
        // A marked block of up to three lines from line 2.
        editor.blockBegin = static_cast<uint16_t>(editor.lineCount < 2 ? editor.lineCount : 2);
        editor.blockEnd = static_cast<uint16_t>(editor.lineCount < 5 ? editor.lineCount : 5);
        refreshText();
    }
    if (unsigned pool = (start >> 5) & 3; pool >= 2) {
        // Nearly full: none or a few blocks beyond those the document holds.
        unsigned top = MAX_POOL_BLOCKS + 1 - blocksAvailable();  // the pool top, sentinels counted
        setPoolLimitForTests(top - 1 + (pool - 2) * 5);
    }
    bool bannerLeft = false;
    checkState(0);
    checkScreen(0, bannerLeft, true);

    std::vector<uint8_t> expanded;
    if (decoding & 4) {
        expanded = expandTokens(data, size);
        data = expanded.data();
        size = expanded.size();
    }

    KeyDecoder decoder;
    initDecoder(decoder, {.eraseIsCtrlH = (decoding & 1) != 0, .linuxConsole = (decoding & 2) != 0,
                          .numericPad = (decoding & 16) != 0});
    std::vector<ScriptedKey> keys;
    std::vector<size_t> readEnds;
    uint32_t seed = decoding | 0x100u;
    size_t at = 0;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        size_t chunk = 1 + (seed >> 16) % 17;
        if (chunk > size - at) chunk = size - at;
        feedDecoder(decoder, data + at, chunk, collect, &keys);
        at += chunk;
        // Now and then the bytes stop long enough for a held Esc to count.
        if (at == size || (seed >> 8) % 4 == 0) expireDecoder(decoder, collect, &keys);
        if (!keys.empty() && (readEnds.empty() || readEnds.back() != keys.size())) readEnds.push_back(keys.size());
    }
    runKeys(keys, readEnds);
    clearScript();
    setPoolLimitForTests(0);
    removeInputTree();
    return 0;
}
