// The plain text file in both directions, and the printer in the same line
// format.
//
// On reading, CR bytes vanish, an LF ends a line when a CR has come since the
// last character was added (so CR LF LF gives an empty line), LF alone is
// text, and a line that reaches 255 characters is cut before the next
// character. Every Ctrl-Z is dropped wherever it stands: the trailing one that
// DOS tools leave adds no line, and one inside the file neither ends the line
// nor stops the reading, so no more than the Ctrl-Z itself is lost when such a
// file is written back. A dropped Ctrl-Z leaves the CR flag as it was.
//
// With Unix line ends on (`quire --unix`), every LF ends a line, and the
// document is written with the line ends its file had, judged by the first
// one, so that an edited Unix file differs from the original only by the
// edit.
#include <cstring>

#include "host/dos.h"
#include "editor/editor.h"
#include "files/files.h"
#include "store/line_store.h"

LineEnds lineEnds;

namespace {

constexpr int PIECE_BYTES = 2048;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t CTRL_Z = 0x1A;
constexpr unsigned MAX_LINES = 0xFFFF;  // lineCount is 16 bits

unsigned blocksForLine(unsigned length) { return 1 + continuationBlocksFor(length); }

// Blocks the document's lines hold now: a document read in their place may
// use them as well as every block still available.
unsigned documentBlocks() {
    unsigned total = 0;
    BlockHandle line = nextLineLink(topSentinel());
    for (unsigned n = 1; n <= editor.lineCount; ++n, line = nextLineLink(line))
        total += blocksForLine(lineLength(line));
    return total;
}

// The line being built while a file is read. The counting pass keeps only
// lengths and block totals; the storing pass also fills the WorkingLine and
// the store.
struct LineBuilder {
    unsigned length = 0;  // characters of the line being built
    bool crFlag = false;
    unsigned lines = 1;   // lines of the document so far, the one being built included
    // Counting pass: blocks of the finished lines, and the most the whole
    // document may take.
    unsigned finishedBlocks = 0;
    unsigned capacity = 0;
    // Storing pass: what the store holds for the line being built, and the
    // blocks still free for the rest of the file.
    unsigned storedLength = 0;
    unsigned budget = 0;
    // How the first line ended: 0 none yet, else CR LF or LF.
    uint8_t firstEnd = 0;
};

bool endsLine(const LineBuilder& b, uint8_t c) { return c == LF && (b.crFlag || lineEnds.lfEndsLines); }

bool storeCurrent(LineBuilder& b) {
    unsigned need = continuationBlocksFor(b.length) - continuationBlocksFor(b.storedLength);
    if (need > b.budget) return false;
    b.budget -= need;
    workingLine.length = static_cast<uint8_t>(b.length);
    storeWorkingLine();
    b.storedLength = b.length;
    return true;
}

template <bool Store>
bool endLine(LineBuilder& b) {
    if (b.lines == MAX_LINES) return false;
    if constexpr (Store) {
        if (!storeCurrent(b) || b.budget == 0) return false;
        --b.budget;
        (void)linkEmptyLine(linePosition.current);
        stepToNextLine();
        ++editor.lineCount;
        b.storedLength = 0;
    } else {
        b.finishedBlocks += blocksForLine(b.length);
        if (b.finishedBlocks + 1 > b.capacity) return false;
    }
    ++b.lines;
    b.length = 0;
    return true;
}

template <bool Store>
bool endPiece(LineBuilder& b) {
    if constexpr (Store) return storeCurrent(b);
    return b.finishedBlocks + blocksForLine(b.length) <= b.capacity;
}

// Splits one piece of the file into lines; false when the document would
// not fit.
template <bool Store>
bool readPiece(LineBuilder& b, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        uint8_t c = bytes[i];
        if (c == CR) {
            b.crFlag = true;
        } else if (c == CTRL_Z) {
            continue;
        } else if (endsLine(b, c)) {
            if (b.firstEnd == 0) b.firstEnd = b.crFlag ? CR : LF;
            if (!endLine<Store>(b)) return false;
        } else {
            if (b.length == MAX_LINE_LENGTH && !endLine<Store>(b)) return false;
            if constexpr (Store) workingLine.text[b.length] = c;
            ++b.length;
            b.crFlag = false;
        }
    }
    return endPiece<Store>(b);
}

enum class ReadResult { Complete, TooLarge, ReadError };

template <bool Store>
ReadResult readPieces(FileHandle handle, LineBuilder& b) {
    static uint8_t piece[PIECE_BYTES];
    for (;;) {
        int count = readFile(handle, piece, PIECE_BYTES);
        if (count == 0) return ReadResult::Complete;
        if (count < 0 || count > PIECE_BYTES) return ReadResult::ReadError;
        if (!readPiece<Store>(b, piece, count)) return ReadResult::TooLarge;
    }
}

// Save output is gathered into large writes: a write per line would cost a
// system call per line.
constexpr size_t SAVE_BUFFER_BYTES = 64 * 1024;

}  // namespace

bool writeDocument(FileHandle handle) {
    static uint8_t buffer[SAVE_BUFFER_BYTES];
    size_t filled = 0;
    locateLine(1);
    for (unsigned n = 1; n <= editor.lineCount; ++n) {
        loadWorkingLine();
        size_t length = workingLine.length;
        if (n < editor.lineCount) {
            if (!lineEnds.writesLf) workingLine.text[length++] = CR;
            workingLine.text[length++] = LF;
        }
        if (filled + length > SAVE_BUFFER_BYTES) {
            if (!writeFile(handle, buffer, static_cast<int>(filled))) return false;
            filled = 0;
        }
        std::memcpy(buffer + filled, workingLine.text, length);
        filled += length;
        stepToNextLine();
    }
    return filled == 0 || writeFile(handle, buffer, static_cast<int>(filled));
}

// The file is first only counted, reading no further than the pool could
// hold, so that a file too large is refused before the document changes and
// costs no more than one that just fits. A read error in the second pass,
// or a file that grew past the pool between the passes, leaves the lines
// read so far, a consistent document. Saved under the file's name, or under
// the name of the file it replaced, that part would cut a whole file short
// on disk; so no path is kept (row 24 goes blank) and Save refuses until the
// user writes the document to a name of their own choosing.
bool documentWouldFit(FileHandle handle) {
    LineBuilder counting;
    counting.capacity = blocksAvailable() + documentBlocks();
    return readPieces<false>(handle, counting) == ReadResult::Complete && rewindFile(handle);
}

bool readDocument(FileHandle handle) {
    if (!documentWouldFit(handle)) {
        showError();
        return false;
    }
    (void)keepUnsavedDocument();
    newDocument();
    workingLine.length = 0;
    LineBuilder storing;
    storing.budget = blocksAvailable();
    if (readPieces<true>(handle, storing) != ReadResult::Complete) {
        pathText = PathText{};
        pathAnchor[0] = 0;
        drawNameLine();
        showError();
        return false;
    }
    if (lineEnds.lfEndsLines) lineEnds.writesLf = storing.firstEnd != CR;
    markDocumentUnmodified();
    return true;
}

namespace {

// Writes go to a new file that replaces the old one only once everything is
// on disk, so any failure leaves the old file as it was and is reported.
bool saveInto(FileHandle handle) {
    if (handle == NO_FILE) {
        showError();
        return false;
    }
    bool saved = writeDocument(handle) && commitFile(handle);
    closeFile(handle);
    if (saved) {
        markDocumentUnmodified();
        documentSaved();
    } else {
        showError();
    }
    return saved;
}

}  // namespace

bool saveDocument(const PathText& path) {
    char name[sizeof path.text + 1];
    size_t length = 0;
    while (length < path.length && length < sizeof path.text && path.text[length] != 0) {
        name[length] = static_cast<char>(path.text[length]);
        ++length;
    }
    name[length] = 0;
    return saveInto(createFile(name));
}

bool saveDocumentAt(const char* hostPath) { return saveInto(createHostFile(hostPath)); }

bool saveToCurrentPath() { return pathAnchor[0] != 0 ? saveDocumentAt(pathAnchor) : saveDocument(pathText); }

// The printer gathers the lines into one job that is sent at the end; the
// lines before a failed write are still sent.
void printLines(unsigned first, unsigned count) {
    if (printerStatus() & PRINTER_IO_ERROR) {
        showError();
        return;
    }
    locateLine(first == 0 ? 1 : first);
    bool printed = true;
    BlockHandle bottom = bottomSentinel();
    for (unsigned i = 0; i < count && linePosition.current != bottom; ++i) {
        loadWorkingLine();
        unsigned length = workingLine.length;
        workingLine.text[length++] = CR;
        workingLine.text[length++] = LF;
        if (!writeFile(PRINTER_HANDLE, workingLine.text, static_cast<int>(length))) {
            printed = false;
            break;
        }
        stepToNextLine();
    }
    if (!flushPrinter()) printed = false;
    if (!printed) showError();
}
