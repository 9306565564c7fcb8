// Writing the document to a text file, and to the printer in the same line
// format.
//
// The lines go out in the document's format: CR LF or LF alone between them
// (never after the last), and in a UTF-8 document each byte of the upper
// half of code page 437 as its glyph's UTF-8, so that an unchanged document
// writes back the bytes it was read from.
#include <cstring>
#include <memory>
#include <new>

#include "console/cp437.h"
#include "console/utf8.h"
#include "host/dos.h"
#include "editor/editor.h"
#include "files/files.h"
#include "store/line_store.h"

namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

// The most bytes one line takes in the file: three for each character, and
// its line end; more than the copy of its blocks takes.
constexpr size_t LINE_BYTES_MAX = 3 * MAX_LINE_LENGTH + 2;
static_assert(LINE_BYTES_MAX >= LINE_COPY_ROOM);

// Room for every byte the document can take in the file, and for one line
// more: writeLines() never finds it short.
size_t documentBytesBound(bool utf8) {
    size_t bytes = LINE_BYTES_MAX;
    BlockHandle at = nextLineLink(topSentinel());
    for (unsigned n = 1; n <= editor.lineCount; ++n, at = nextLineLink(at))
        bytes += (utf8 ? 3 : 1) * lineLength(at) + 2;
    return bytes;
}

// A piece for a save that finds no memory for the whole document.
constexpr size_t SAVE_PIECE_BYTES = 64 * 1024;
static_assert(SAVE_PIECE_BYTES >= LINE_BYTES_MAX);

// Appends a line's characters as UTF-8; returns the end of what it wrote.
uint8_t* appendUtf8(uint8_t* out, const uint8_t* text, size_t length) {
    const uint8_t* end = text + length;
    for (;;) {
        const uint8_t* high = firstNonAscii(text, end);
        std::memcpy(out, text, static_cast<size_t>(high - text));
        out += high - text;
        if (high == end) return out;
        const Utf8Bytes& u = CP437_TEXT_UTF8[*high];
        std::memcpy(out, u.bytes, u.length);
        out += u.length;
        text = high + 1;
    }
}

// Each line goes straight from its blocks into `buffer`: in a code page
// 437 document as it is, in a UTF-8 one through a place for its bytes.
// `buffer` goes to the file whenever it cannot take another line.
bool writeLines(FileHandle handle, uint8_t* buffer, size_t room) {
    const bool utf8 = documentFormat.encoding == TextEncoding::Utf8;
    const bool lf = documentFormat.lfLineEnds;
    uint8_t line[LINE_COPY_ROOM];
    uint8_t* out = buffer;
    BlockHandle at = nextLineLink(topSentinel());
    for (unsigned n = 1; n <= editor.lineCount; ++n, at = nextLineLink(at)) {
        if (static_cast<size_t>(buffer + room - out) < LINE_BYTES_MAX) {
            if (!writeFile(handle, buffer, static_cast<int>(out - buffer))) return false;
            out = buffer;
        }
        if (utf8) {
            unsigned length = copyLineText(at, line);
            out = appendUtf8(out, line, length);
        } else {
            out += copyLineText(at, out);
        }
        if (n < editor.lineCount) {
            if (!lf) *out++ = CR;
            *out++ = LF;
        }
    }
    return out == buffer || writeFile(handle, buffer, static_cast<int>(out - buffer));
}

}  // namespace

// The whole document goes out in one write, from a buffer of its size that
// goes back to the system afterwards. Short of memory (when a hang-up's
// recovery file may well be written), it goes in pieces of a buffer that is
// always there.
bool writeDocument(FileHandle handle) {
    const size_t bound = documentBytesBound(documentFormat.encoding == TextEncoding::Utf8);
    std::unique_ptr<uint8_t[]> whole(new (std::nothrow) uint8_t[bound]);
    if (whole) return writeLines(handle, whole.get(), bound);
    static uint8_t piece[SAVE_PIECE_BYTES];
    return writeLines(handle, piece, sizeof piece);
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
    FileHandle handle = createFile(name);
    static char target[HOST_PATH_SIZE];
    if (handle != NO_FILE && hostPathOf(name, target)) keepOldBytesForSave(handle, target);
    return saveInto(handle);
}

bool saveDocumentAt(const char* hostPath) {
    FileHandle handle = createHostFile(hostPath);
    if (handle != NO_FILE) keepOldBytesForSave(handle, hostPath);
    return saveInto(handle);
}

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
