// Reading a text file into the document.
//
// The file comes into memory whole, and is judged there before the
// document changes. A UTF-8 file is first decoded into code page 437 bytes
// in one pass, which stops at the first character without a byte, and is
// refused where the line rules would not give it back as it is; then the
// line walk runs at most twice over the bytes: once to see that the lines
// fit, before anything changes, and once to store them. Where a bound from
// the count of LF bytes alone shows that they fit, they are stored at once.
//
// The walk jumps from one byte that needs a decision to the next (CR, LF,
// Ctrl-Z), sixteen bytes at a time, and takes the runs between them whole.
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

// The first CR, LF or Ctrl-Z from `p` on, or `end`: the bytes where the
// line rules decide something. Sixteen bytes are compared at a time (the
// compiler's vectors, in registers where the machine has them), then the
// rest one by one.
const uint8_t* nextLineByte(const uint8_t* p, const uint8_t* end) {
    if constexpr (std::endian::native == std::endian::little) {
        using Bytes16 = uint8_t __attribute__((vector_size(16)));
        while (end - p >= 16) {
            Bytes16 v;
            std::memcpy(&v, p, 16);
            Bytes16 hits = (v == CR) | (v == LF) | (v == CTRL_Z);
            uint64_t half[2];
            std::memcpy(half, &hits, 16);
            if (half[0] != 0) return p + std::countr_zero(half[0]) / 8;
            if (half[1] != 0) return p + 8 + std::countr_zero(half[1]) / 8;
            p += 16;
        }
    }
    while (p < end && *p != CR && *p != LF && *p != CTRL_Z) ++p;
    return p;
}

// Decodes the UTF-8 text `in` into code page 437 bytes in `out` (CR, LF
// and every other ASCII byte as themselves). Returns where it stopped: the
// end, or a character that has no byte.
//
// The text goes in chunks of 64 bytes, each starting on a character. The
// chunk's masks say where each character outside ASCII starts and how long
// it is, and whether every byte that continues a character continues one
// that wants it; the loop over those characters steps through the mask,
// not through lengths read from the text, so that the only jumps the text
// decides are the chunk's (all ASCII or not, and the loop's end), none a
// character's. Each character is written where the bytes continuing those
// before it leave it, and the ASCII after it copied behind it. A chunk
// that holds a fault of any kind is left to the plain loop, which stops at
// it.
const uint8_t* decodeText(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    out.resize(in.size());
    const uint8_t* p = in.data();
    const uint8_t* end = p + in.size();
    uint8_t* o = out.data();
    size_t length = 0;
    constexpr unsigned CHUNK = 64;
    constexpr unsigned STARTS = 61;  // characters starting before it are taken; the last ends by STARTS + 2
    // A chunk reads and writes up to 127 bytes on from its start, and the
    // output is never ahead of the input.
    while (end - p >= 2 * CHUNK) {
        const uint64_t high = highBytesMask64(p);
        std::memcpy(o, p, CHUNK);
        if (high == 0) {
            p += CHUNK;
            o += CHUNK;
            continue;
        }
        // The next chunk starts at the first byte from STARTS on that
        // continues nothing.
        const uint64_t continuing = continuingBytesMask64(p);
        const unsigned next = STARTS + static_cast<unsigned>(std::countr_zero(~continuing >> STARTS));
        if (next > STARTS + 2) break;
        const uint64_t taken = (uint64_t{1} << next) - 1;
        const uint64_t leads = high & ~continuing & taken;
        // Each lead wants one byte after it, an E2 two, and the bytes that
        // continue a character are those and no others (the one at `next`
        // neither): then each lead's character ends before the next lead,
        // and the lookup needs only to see that it has a glyph.
        const uint64_t e2s = equalBytesMask64(p, 0xE2);
        const uint64_t wanted = (leads << 1) | ((leads & e2s) << 2);
        const uint64_t judged = (taken << 1) | 1;
        if (((wanted ^ continuing) & judged) != 0) break;
        bool fault = false;
        size_t dropped = 0;  // bytes continuing the characters before, never more than before the lead
        for (uint64_t starts = leads; starts != 0; starts &= starts - 1) {
            const unsigned s = static_cast<unsigned>(std::countr_zero(starts));
            const uint32_t three = (e2s >> s) & 1;
            const uint8_t b = cp437_detail::upperHalfByteOf(p[s], p[s + 1], p[s + 2], three);
            if (b == 0) {
                fault = true;
                break;
            }
            uint8_t* at = o + s - dropped;
            *at = b;
            std::memcpy(at + 1, p + s + 2 + three, CHUNK);
            dropped += 1 + three;
        }
        if (fault) break;
        p += next;
        o += next - dropped;
    }
    for (int b; p < end && (b = cp437ByteOfUtf8(p, static_cast<size_t>(end - p), length)) >= 0; p += length)
        *o++ = static_cast<uint8_t>(b);
    out.resize(static_cast<size_t>(o - out.data()));
    return p;
}

// Splits code page 437 text into lines for `sink`, which takes runs of line
// text (cutting them at 255 characters itself) and line ends, and answers
// false when the document would not fit; true when all of it fitted.
template <typename Sink>
bool walkLines(const std::vector<uint8_t>& text, bool lfEndsLines, Sink& sink) {
    const uint8_t* p = text.data();
    const uint8_t* end = p + text.size();
    bool crFlag = false;
    for (;;) {
        const uint8_t* run = p;
        p = nextLineByte(p, end);
        if (p != run) {
            if (!sink.text(run, static_cast<size_t>(p - run))) return false;
            crFlag = false;
        }
        if (p == end) return sink.finish();
        const uint8_t c = *p++;
        if (c == CR) {
            crFlag = true;
        } else if (c == LF) {
            // An LF that ends no line is text; the CR flag is clear then.
            if (!(crFlag || lfEndsLines ? sink.endLine(crFlag) : sink.text(p - 1, 1))) return false;
        }
        // A Ctrl-Z is dropped, the CR flag left as it was.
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

// Where a UTF-8 file, read by the line rules, would not come back as it
// is: the first byte they would drop (a CR that no LF follows, a Ctrl-Z),
// the first line end unlike the first line's (the writer puts that one
// between all lines; in a CR LF reading, an LF right after a line end ends
// a line too, as the CR flag is still set), or the 256th character of a
// line (where the line would be cut). `text` is the code page 437 bytes:
// one for each character.
struct Infidelity {
    const uint8_t* at = nullptr;  // in `text`; nullptr: the file would come back as it is
    TextFault fault = TextFault::None;
};

Infidelity firstInfidelity(const std::vector<uint8_t>& text, bool lfEndsLines) {
    const uint8_t* p = text.data();
    const uint8_t* end = p + text.size();
    const uint8_t* lineStart = p;
    int firstEnd = -1;     // the first line end: 1 for CR LF, 0 for LF alone
    bool afterEnd = false;  // nothing since the last line end
    for (;;) {
        const uint8_t* q = nextLineByte(p, end);
        if (q != p) afterEnd = false;
        if (q - lineStart > MAX_LINE_LENGTH) return {lineStart + MAX_LINE_LENGTH, TextFault::LongLine};
        if (q == end) return {};
        if (*q == CTRL_Z) return {q, TextFault::CtrlZ};
        const bool crLf = *q == CR;
        if (crLf && (end - q < 2 || q[1] != LF)) return {q, TextFault::LoneCr};
        const uint8_t* lf = q + (crLf ? 1 : 0);
        p = lf + 1;
        if (!crLf && !lfEndsLines && !afterEnd) continue;  // an LF of the line's text
        const int kind = crLf ? 1 : 0;
        if (firstEnd < 0) firstEnd = kind;
        if (kind != firstEnd) return {q, TextFault::OtherLineEnd};
        lineStart = p;
        afterEnd = true;
    }
}

// Whether firstInfidelity() surely finds nothing: the same rules, judged
// 64 bytes at a time from masks of the CR, LF and Ctrl-Z bytes. A doubt of
// any kind answers false, and firstInfidelity() says what it is.
bool surelyFaithful(const std::vector<uint8_t>& text, bool lfEndsLines) {
    constexpr size_t CHUNK = 64;
    const size_t size = text.size();
    size_t lineStart = 0;    // the current line's first character
    uint64_t crBefore = 0;   // 1: the byte before the chunk is a CR
    uint64_t endBefore = 0;  // 1: ... an LF that ends a line
    bool crLfSeen = false, lfAloneSeen = false;
    for (size_t base = 0; base < size; base += CHUNK) {
        uint8_t last[CHUNK] = {};  // the last chunk, and after it bytes that decide nothing
        const uint8_t* p = text.data() + base;
        if (size - base < CHUNK) {
            std::memcpy(last, p, size - base);
            p = last;
        }
        if (equalBytesMask64(p, CTRL_Z) != 0) return false;
        const uint64_t cr = equalBytesMask64(p, CR), lf = equalBytesMask64(p, LF);
        // A CR wants an LF after it: in the chunk, or first in the next.
        if ((crBefore & ~lf) != 0 || (cr & ~(lf >> 1) & ~(uint64_t{1} << 63)) != 0) return false;
        const uint64_t afterCr = (cr << 1) | crBefore;
        const uint64_t crLf = lf & afterCr, lfAlone = lf & ~afterCr;
        uint64_t ends = crLf;
        if (lfEndsLines) {
            ends = lf;
            crLfSeen |= crLf != 0;
            lfAloneSeen |= lfAlone != 0;
            if (crLfSeen && lfAloneSeen) return false;
        } else if ((lfAlone & ((crLf << 1) | endBefore)) != 0) {
            return false;  // an LF right after a line end ends a line too
        }
        for (uint64_t e = ends; e != 0; e &= e - 1) {
            const unsigned at = static_cast<unsigned>(std::countr_zero(e));
            const size_t textEnd = base + at - ((afterCr >> at) & 1);
            if (textEnd - lineStart > MAX_LINE_LENGTH) return false;
            lineStart = base + at + 1;
        }
        crBefore = cr >> 63;
        endBefore = ends >> 63;
    }
    return crBefore == 0 && size - lineStart <= MAX_LINE_LENGTH;
}

// A file's text as code page 437 bytes: its own bytes, or in a UTF-8
// reading those it decodes to, up to the first fault.
struct FileText {
    const std::vector<uint8_t>* bytes = nullptr;
    std::vector<uint8_t> decoded;
    const uint8_t* fault = nullptr;  // where decoding stopped short, in the file's bytes
    Infidelity infidelity;           // before that, in `decoded`
    bool faulty() const { return fault || infidelity.at; }
};

void textOf(const FileBytes& file, FileText& text) {
    text.bytes = &file.bytes;
    if (runFormat.encoding == TextEncoding::Cp437) return;
    const uint8_t* stop = decodeText(file.bytes, text.decoded);
    if (stop != file.bytes.data() + file.bytes.size()) text.fault = stop;
    text.bytes = &text.decoded;
    if (!surelyFaithful(text.decoded, runFormat.lfLineEnds))
        text.infidelity = firstInfidelity(text.decoded, runFormat.lfLineEnds);
}

// The LF bytes of `text`, sixteen at a time.
size_t countLf(const std::vector<uint8_t>& text) {
    const uint8_t* p = text.data();
    const uint8_t* end = p + text.size();
    size_t count = 0;
    using Bytes16 = uint8_t __attribute__((vector_size(16)));
    while (end - p >= 16) {
        // Each lane counts up to 255 before it is added up.
        Bytes16 lanes{};
        for (int i = 0; i < 255 && end - p >= 16; ++i, p += 16) {
            Bytes16 v;
            std::memcpy(&v, p, 16);
            lanes -= (v == LF);  // a match is all ones: minus one
        }
        for (int i = 0; i < 16; ++i) count += lanes[i];
    }
    return count + static_cast<size_t>(std::count(p, end, LF));
}

// Whether the lines surely fit, by a bound that needs only the LF bytes
// counted: no more lines than LFs, cuts (a cut line holds 255 characters)
// and one; and each line takes one block and one for each 30 of its
// characters and two.
bool surelyFits(const std::vector<uint8_t>& text, unsigned capacity) {
    const size_t lines = countLf(text) + text.size() / MAX_LINE_LENGTH + 1;
    const size_t blocks = lines + (text.size() + 2 * lines) / CONTINUATION_TEXT_BYTES;
    return lines <= MAX_LINES && blocks <= capacity;
}

bool linesFit(const FileText& text, unsigned capacity) {
    if (surelyFits(*text.bytes, capacity)) return true;
    Counting counting{capacity};
    return walkLines(*text.bytes, runFormat.lfLineEnds, counting);
}

bool isControlGlyph(char32_t cp) {
    for (size_t b = 1; b < 0x80; b = b == 0x1F ? 0x7F : b + 1)
        if (CP437_TO_UNICODE[b] == cp) return true;
    return false;
}

// The line (as LFs end lines) and column of `at` in the text from `begin`,
// counting as characters the bytes `isCharacter` takes.
template <typename IsCharacter>
void placeFault(const uint8_t* begin, const uint8_t* at, IsCharacter isCharacter, TextSurvey& survey) {
    const uint8_t* lineStart = begin;
    survey.faultLine = 1;
    for (const uint8_t* p = begin; (p = static_cast<const uint8_t*>(std::memchr(p, LF, static_cast<size_t>(at - p))));) {
        ++survey.faultLine;
        lineStart = ++p;
    }
    survey.faultColumn = 1 + static_cast<unsigned>(std::count_if(lineStart, at, isCharacter));
}

// Names the first fault of the file and where it stands.
void describeFault(const FileBytes& file, const FileText& text, TextSurvey& survey) {
    if (text.infidelity.at) {
        // Found in the decoded text, before any fault of the encoding.
        survey.fault = text.infidelity.fault;
        survey.faultCharacter = *text.infidelity.at;
        placeFault(text.decoded.data(), text.infidelity.at, [](uint8_t) { return true; }, survey);
        return;
    }
    const uint8_t* at = text.fault;
    const uint8_t* end = file.bytes.data() + file.bytes.size();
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
    placeFault(file.bytes.data(), at, [](uint8_t b) { return (b & 0xC0) != 0x80; }, survey);
}

ReadOutcome readBytesWithin(FileHandle handle, unsigned capacity, FileBytes& out) {
    const size_t limit = size_t{capacity} * fileBytesPerBlock(runFormat.encoding);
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

// readDocumentFrom() against what the pool can hold in place of the
// present document, `capacity` blocks.
bool readDocumentWithin(const FileBytes& file, unsigned capacity) {
    FileText text;
    textOf(file, text);
    if (text.faulty() || !linesFit(text, capacity)) {
        showError();
        return false;
    }
    (void)keepUnsavedDocument();
    newDocument();
    workingLine.length = 0;
    Storing storing;
    (void)walkLines(*text.bytes, runFormat.lfLineEnds, storing);
    // A file whose first line end had no CR is written with LF alone, where
    // LF ends lines; elsewhere every document is written with CR LF.
    if (runFormat.lfLineEnds) documentFormat.lfLineEnds = !storing.firstEndSeen || !storing.firstEndCr;
    markDocumentUnmodified();
    return true;
}

}  // namespace

ReadOutcome readFileBytes(FileHandle handle, FileBytes& out) { return readBytesWithin(handle, capacityBlocks(), out); }

TextSurvey surveyText(const FileBytes& file) {
    TextSurvey survey{};
    FileText text;
    textOf(file, text);
    if (text.faulty()) {
        describeFault(file, text, survey);
        return survey;
    }
    survey.fits = linesFit(text, capacityBlocks());
    return survey;
}

bool holdsUtf8Text(const FileBytes& file) {
    const uint8_t* p = file.bytes.data();
    const uint8_t* end = p + file.bytes.size();
    bool outsideAscii = false;
    while ((p = firstNonAscii(p, end)) != end) {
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

bool readDocumentFrom(const FileBytes& file) { return readDocumentWithin(file, capacityBlocks()); }

// The blocks the present document holds are counted once, for both the
// read and the judging.
bool readDocument(FileHandle handle) {
    const unsigned capacity = capacityBlocks();
    FileBytes file;
    if (readBytesWithin(handle, capacity, file) != ReadOutcome::Read) {
        showError();
        return false;
    }
    return readDocumentWithin(file, capacity);
}
