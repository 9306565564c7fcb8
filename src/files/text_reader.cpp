// Reading a text file into the document.
//
// The file comes into memory whole, and one walk over its bytes both splits
// it into lines and, in a UTF-8 reading, decodes it. The walk runs twice at
// most: once to see that the lines fit and that every character has its
// byte, before anything changes, and once to store them. A code page 437
// file small enough that it must fit is stored at once.
//
// The walk jumps from one byte that needs a decision to the next (CR, LF,
// Ctrl-Z, and in UTF-8 a byte outside ASCII), eight bytes at a time, and
// takes the plain runs between them whole.
//
// Line rules: CR bytes vanish wherever they stand; an LF ends a line when a
// CR has come since the last character was added (so CR LF LF gives an
// empty line), or always when LF ends lines; any other LF is text. A line
// that reaches 255 characters is cut before the next character. Every
// Ctrl-Z is dropped wherever it stands: the trailing one that DOS tools
// leave adds no line, and one inside the file neither ends the line nor
// stops the reading, so that no more than the Ctrl-Z itself is lost when
// such a file is written back. A dropped Ctrl-Z leaves the CR flag as it was.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "console/cp437.h"
#include "console/utf8.h"
#include "editor/editor.h"
#include "files/files.h"
#include "host/dos.h"
#include "store/line_store.h"

namespace {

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

unsigned capacityBlocks() { return blocksAvailable() + documentBlocks(); }

// The most file bytes one block of the document can stand for: a line of
// 27 characters fills its head block, each character taking as many bytes
// as its longest form in the file, with two bytes of line end. Twice that
// leaves room for CR and Ctrl-Z bytes, which take no room at all: no file
// larger than the bound can fit unless most of it is bytes the reader drops.
constexpr size_t longestForm(TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437) return 1;
    size_t longest = 1;
    for (const Utf8Bytes& u : CP437_TEXT_UTF8) longest = std::max<size_t>(longest, u.length);
    return longest;
}
constexpr size_t fileBytesPerBlock(TextEncoding encoding) {
    return 2 * (HEAD_TEXT_BYTES * longestForm(encoding) + 2);
}

// The plain bytes of a file read as `Utf8` or not: everything but CR, LF,
// Ctrl-Z and, in UTF-8, the bytes outside ASCII.
template <bool Utf8>
bool plain(uint8_t c) {
    return c != CR && c != LF && c != CTRL_Z && (!Utf8 || c < 0x80);
}

// The first byte from `p` on that is not plain, or `end`.
template <bool Utf8>
const uint8_t* nextDecision(const uint8_t* p, const uint8_t* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ONES = 0x0101010101010101u;
        constexpr uint64_t HIGHS = 0x8080808080808080u;
        // A high bit for each zero byte of v; only the lowest is sure to be
        // one, which is all the search needs.
        auto zeros = [](uint64_t v) { return (v - ONES) & ~v & HIGHS; };
        while (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            uint64_t hits = zeros(w ^ (ONES * CR)) | zeros(w ^ (ONES * LF)) | zeros(w ^ (ONES * CTRL_Z));
            if constexpr (Utf8) hits |= w & HIGHS;
            if (hits != 0) return p + std::countr_zero(hits) / 8;
            p += 8;
        }
    }
    while (p < end && plain<Utf8>(*p)) ++p;
    return p;
}

enum class Walk : uint8_t { Done, Full, Fault };

// Splits the bytes into lines for `sink`, which takes runs of line text
// (cutting them at 255 characters itself) and line ends, and answers false
// when the document would not fit. A Fault leaves `p` at the character.
template <bool Utf8, typename Sink>
Walk walkText(const uint8_t*& p, const uint8_t* end, bool lfEndsLines, Sink& sink) {
    bool crFlag = false;
    for (;;) {
        const uint8_t* run = p;
        p = nextDecision<Utf8>(p, end);
        if (p != run) {
            if (!sink.text(run, static_cast<size_t>(p - run))) return Walk::Full;
            crFlag = false;
        }
        if (p == end) return sink.finish() ? Walk::Done : Walk::Full;
        const uint8_t c = *p;
        if (c == CR) {
            crFlag = true;
            ++p;
        } else if (c == CTRL_Z) {
            ++p;
        } else if (c == LF) {
            // An LF that ends no line is text; the CR flag is clear then.
            if (!(crFlag || lfEndsLines ? sink.endLine(crFlag) : sink.text(p, 1))) return Walk::Full;
            ++p;
        } else {
            Utf8Char u = decodeUtf8(p, static_cast<size_t>(end - p));
            int b = u.kind == Utf8Char::Kind::Character ? unicodeToCp437(u.cp) : -1;
            if (b < 0) return Walk::Fault;
            const uint8_t byte = static_cast<uint8_t>(b);
            if (!sink.text(&byte, 1)) return Walk::Full;
            crFlag = false;
            p += u.length;
        }
    }
}

// Counts the blocks the lines would take, against what the pool can give.
struct Counting {
    unsigned capacity;
    unsigned length = 0;    // characters of the line being built
    unsigned lines = 1;     // lines so far, the one being built included
    unsigned finished = 0;  // blocks of the finished lines

    bool endLine(bool = false) {
        if (lines == MAX_LINES) return false;
        finished += blocksForLine(length);
        if (finished + 1 > capacity) return false;
        ++lines;
        length = 0;
        return true;
    }
    bool text(const uint8_t*, size_t n) {
        while (n > 0) {
            if (length == MAX_LINE_LENGTH && !endLine()) return false;
            size_t take = std::min<size_t>(n, MAX_LINE_LENGTH - length);
            length += static_cast<unsigned>(take);
            n -= take;
        }
        return true;
    }
    bool finish() const { return finished + blocksForLine(length) <= capacity; }
};

// Stores the lines, as counted before: the pool has room for them all.
struct Storing {
    bool firstEndSeen = false;
    bool firstEndCr = false;  // the first line end had a CR before it

    void breakLine() {
        storeWorkingLine();
        (void)linkEmptyLine(linePosition.current);
        stepToNextLine();
        ++editor.lineCount;
        workingLine.length = 0;
    }
    bool endLine(bool afterCr) {
        if (!firstEndSeen) {
            firstEndSeen = true;
            firstEndCr = afterCr;
        }
        breakLine();
        return true;
    }
    bool text(const uint8_t* bytes, size_t n) {
        while (n > 0) {
            if (workingLine.length == MAX_LINE_LENGTH) breakLine();
            size_t take = std::min<size_t>(n, MAX_LINE_LENGTH - workingLine.length);
            std::memcpy(workingLine.text + workingLine.length, bytes, take);
            workingLine.length = static_cast<uint8_t>(workingLine.length + take);
            bytes += take;
            n -= take;
        }
        return true;
    }
    bool finish() {
        storeWorkingLine();
        return true;
    }
};

template <typename Sink>
Walk walkFile(const FileBytes& file, const uint8_t*& at, Sink& sink) {
    const uint8_t* end = file.bytes.data() + file.bytes.size();
    at = file.bytes.data();
    return runFormat.encoding == TextEncoding::Utf8 ? walkText<true>(at, end, runFormat.lfLineEnds, sink)
                                                    : walkText<false>(at, end, runFormat.lfLineEnds, sink);
}

bool isControlGlyph(char32_t cp) {
    for (size_t b = 1; b < 0x80; b = b == 0x1F ? 0x7F : b + 1)
        if (CP437_TO_UNICODE[b] == cp) return true;
    return false;
}

// Names the character at `at`, where the walk stopped, and where it stands.
void describeFault(const FileBytes& file, const uint8_t* at, TextSurvey& survey) {
    const uint8_t* begin = file.bytes.data();
    const uint8_t* end = begin + file.bytes.size();
    Utf8Char u = decodeUtf8(at, static_cast<size_t>(end - at));
    if (u.kind != Utf8Char::Kind::Character) {
        survey.fault = TextFault::NotUtf8;
        survey.faultCharacter = *at;
    } else {
        survey.fault = isControlGlyph(u.cp) ? TextFault::ControlGlyph : TextFault::NoByte;
        survey.faultCharacter = u.cp;
    }
    // Everything before the fault is UTF-8: its characters are the bytes
    // that continue none.
    const uint8_t* lineStart = begin;
    survey.faultLine = 1;
    for (const uint8_t* p = begin; (p = static_cast<const uint8_t*>(std::memchr(p, LF, static_cast<size_t>(at - p))));) {
        ++survey.faultLine;
        lineStart = ++p;
    }
    survey.faultColumn = 1 + static_cast<unsigned>(std::count_if(lineStart, at, [](uint8_t b) { return (b & 0xC0) != 0x80; }));
}

// A code page 437 file of no more bytes than this fits whatever it holds:
// every block a document takes stands for at least one byte of its file (a
// line end, or 28 characters of a longer line), but for one.
bool mustFit(const FileBytes& file, unsigned capacity) {
    return runFormat.encoding == TextEncoding::Cp437 && file.bytes.size() + 1 <= std::min(capacity, MAX_LINES);
}

}  // namespace

ReadOutcome readFileBytes(FileHandle handle, FileBytes& out) {
    const size_t limit = size_t{capacityBlocks()} * fileBytesPerBlock(runFormat.encoding);
    std::vector<uint8_t>& bytes = out.bytes;
    int64_t size = fileSize(handle);
    if (size < 0) return ReadOutcome::Failed;
    if (static_cast<uint64_t>(size) > limit) return ReadOutcome::TooLarge;
    // One byte more than the size, to see the end at once. Files that give
    // no size (those of /proc) grow the buffer as they come, in whole
    // steps: some take reads only of whole records.
    constexpr size_t STEP = 64 * 1024;
    const size_t most = (limit / STEP + 1) * STEP;
    bytes.resize(std::max(static_cast<size_t>(size) + 1, STEP));
    size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > limit) return ReadOutcome::TooLarge;
            bytes.resize(std::min(most, 2 * have));
        }
        size_t room = std::min<size_t>(bytes.size() - have, INT_MAX);
        int n = readFile(handle, bytes.data() + have, static_cast<int>(room));
        if (n < 0) return ReadOutcome::Failed;
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    bytes.resize(have);
    return ReadOutcome::Read;
}

TextSurvey surveyText(const FileBytes& file) {
    TextSurvey survey{};
    Counting counting{capacityBlocks()};
    const uint8_t* at = nullptr;
    Walk walk = walkFile(file, at, counting);
    survey.fits = walk != Walk::Full;
    if (walk == Walk::Fault) describeFault(file, at, survey);
    return survey;
}

bool holdsUtf8Text(const FileBytes& file) {
    const uint8_t* p = file.bytes.data();
    const uint8_t* end = p + file.bytes.size();
    bool outsideAscii = false;
    while ((p = nextDecision<true>(p, end)) != end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        Utf8Char u = decodeUtf8(p, static_cast<size_t>(end - p));
        if (u.kind != Utf8Char::Kind::Character) return false;
        outsideAscii = true;
        p += u.length;
    }
    return outsideAscii;
}

unsigned firstLoneLfLine(const FileBytes& file) {
    const uint8_t* begin = file.bytes.data();
    const uint8_t* end = begin + file.bytes.size();
    unsigned line = 1;
    for (const uint8_t* p = begin; (p = static_cast<const uint8_t*>(std::memchr(p, LF, static_cast<size_t>(end - p)))); ++p, ++line)
        if (p == begin || p[-1] != CR) return line;
    return 0;
}

bool readDocumentFrom(const FileBytes& file) {
    if (!mustFit(file, capacityBlocks())) {
        TextSurvey survey = surveyText(file);
        if (!survey.fits || survey.fault != TextFault::None) {
            showError();
            return false;
        }
    }
    (void)keepUnsavedDocument();
    newDocument();
    workingLine.length = 0;
    Storing storing;
    const uint8_t* at = nullptr;
    (void)walkFile(file, at, storing);
    // A file whose first line end had no CR is written with LF alone, where
    // LF ends lines; elsewhere every document is written with CR LF.
    if (runFormat.lfLineEnds) documentFormat.lfLineEnds = !storing.firstEndSeen || !storing.firstEndCr;
    markDocumentUnmodified();
    return true;
}

bool readDocument(FileHandle handle) {
    FileBytes file;
    if (readFileBytes(handle, file) != ReadOutcome::Read) {
        showError();
        return false;
    }
    return readDocumentFrom(file);
}
