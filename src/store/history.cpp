// The history of changes to the lines, for undo and redo.
//
// Records name blocks. Each says what to make of the blocks it names: a
// line's text and continuation chain (TEXT), a next-line link (LINK), a
// line's head block and chain given back to the free list (GONE), or taken
// back from it with their text and link (BACK). Applying a record makes it
// so, and gives the record that would make it as it was before: undoing a
// step applies its records newest first and keeps what they give as the
// step's redo, and redoing applies those newest first in turn.
//
// Lines thus come back in the very blocks they left, so that the records of
// older steps stay true. The blocks a step gave back are free again when it
// is undone, since every later step has been undone first and has given
// back what it took; only a borrower of blocks could hold one, and then the
// step is put back as it was and NoRoom says so.
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "store/block_pool.h"

namespace {

enum RecordKind : uint8_t { TEXT = 1, LINK = 2, GONE = 3, BACK = 4 };

constexpr unsigned MAX_CHAIN = continuationBlocksFor(MAX_LINE_LENGTH);
constexpr size_t TRAILER = 2;  // every record ends in its own length

// A line's text as its blocks hold it.
struct LineContent {
    uint8_t length;
    uint8_t chainCount;
    BlockHandle chain[MAX_CHAIN];
    uint8_t text[MAX_LINE_LENGTH];
};

void readContent(BlockHandle head, LineContent& c) {
    const uint8_t* h = poolBlock(head);
    c.length = h[LENGTH_AT];
    c.chainCount = static_cast<uint8_t>(continuationBlocksFor(c.length));
    unsigned done = std::min<unsigned>(c.length, HEAD_TEXT_BYTES);
    std::memcpy(c.text, h + HEAD_TEXT_AT, done);
    BlockHandle b = readLink(head, LINK_AT);
    for (unsigned i = 0; i < c.chainCount; ++i) {
        c.chain[i] = b;
        const unsigned part = std::min<unsigned>(c.length - done, CONTINUATION_TEXT_BYTES);
        std::memcpy(c.text + done, poolBlock(b), part);
        done += part;
        b = readLink(b, LINK_AT);
    }
}

// Writes the text into `head` and the chain, and links the chain.
void writeContent(BlockHandle head, const LineContent& c) {
    uint8_t* h = poolBlock(head);
    h[LENGTH_AT] = c.length;
    unsigned done = std::min<unsigned>(c.length, HEAD_TEXT_BYTES);
    std::memcpy(h + HEAD_TEXT_AT, c.text, done);
    BlockHandle last = head;
    for (unsigned i = 0; i < c.chainCount; ++i) {
        writeLink(last, LINK_AT, c.chain[i]);
        const unsigned part = std::min<unsigned>(c.length - done, CONTINUATION_TEXT_BYTES);
        std::memcpy(poolBlock(c.chain[i]), c.text + done, part);
        done += part;
        last = c.chain[i];
    }
    writeLink(last, LINK_AT, 0);
}

// --- The two sides: steps to undo, steps to redo ------------------------------

struct Step {
    uint64_t serial;
    size_t end;            // where its records end, counted from the side's first byte ever
    StepNote note;
    BlockHandle lastText;  // its newest record is the TEXT of this line (0: it is not)
};

// Records of each step follow those of the step before, oldest first.
struct Side {
    std::vector<uint8_t> bytes;  // bytes[0] is byte `base` of the side
    size_t base = 0;
    size_t start = 0;  // where the oldest step's records begin
    std::deque<Step> steps;

    size_t end() const { return base + bytes.size(); }
    uint8_t* at(size_t offset) { return bytes.data() + (offset - base); }
    size_t beginOf(size_t i) const { return i == 0 ? start : steps[i - 1].end; }
    size_t liveBytes() const { return end() - start + steps.size() * sizeof(Step); }
    void clear() {
        bytes.clear();
        base = start = 0;
        steps.clear();
    }
};

Side undoSide, redoSide;

bool stepOpen = false;
bool stepVoid = false;         // the history was dropped while the step was open
size_t stepStart = 0;          // where the open step's records begin
uint64_t reopenedSerial = 0;   // the open step is this one, opened again
BlockHandle lastText = 0;      // the open step's newest record is this line's TEXT
uint64_t nextSerial = 1;
uint64_t baseSerial = 0;       // names the state the oldest step starts from
unsigned stepLimit = HISTORY_STEPS;
size_t byteLimit = HISTORY_BYTES;

// --- Writing and reading records ---------------------------------------------

struct Writer {
    std::vector<uint8_t>& out;
    size_t begin;

    explicit Writer(Side& side, RecordKind kind) : out(side.bytes), begin(side.bytes.size()) { out.push_back(kind); }
    void u8(uint8_t v) { out.push_back(v); }
    void u16(BlockHandle v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    void content(const LineContent& c) {
        u8(c.length);
        u8(c.chainCount);
        for (unsigned i = 0; i < c.chainCount; ++i) u16(c.chain[i]);
        out.insert(out.end(), c.text, c.text + c.length);
    }
    ~Writer() { u16(static_cast<BlockHandle>(out.size() - begin + TRAILER)); }
};

struct Reader {
    const uint8_t* p;
    uint8_t u8() { return *p++; }
    BlockHandle u16() {
        const auto v = static_cast<BlockHandle>(p[0] | (p[1] << 8));
        p += 2;
        return v;
    }
    void content(LineContent& c) {
        c.length = u8();
        c.chainCount = u8();
        for (unsigned i = 0; i < c.chainCount; ++i) c.chain[i] = u16();
        std::memcpy(c.text, p, c.length);
        p += c.length;
    }
};

void putText(Side& side, BlockHandle head, const LineContent& c) {
    Writer w(side, TEXT);
    w.u16(head);
    w.content(c);
}

void putLink(Side& side, BlockHandle line, BlockHandle next) {
    Writer w(side, LINK);
    w.u16(line);
    w.u16(next);
}

void putGone(Side& side, BlockHandle head) {
    Writer w(side, GONE);
    w.u16(head);
}

void putBack(Side& side, BlockHandle head, BlockHandle next, const LineContent& c) {
    Writer w(side, BACK);
    w.u16(head);
    w.u16(next);
    w.content(c);
}

// --- Applying records ----------------------------------------------------------

bool among(BlockHandle h, const BlockHandle* list, unsigned count) {
    return std::find(list, list + count, h) != list + count;
}

bool applyText(Reader r, Side& inverse) {
    const BlockHandle head = r.u16();
    LineContent target;
    r.content(target);
    LineContent now;
    readContent(head, now);
    unsigned keep = 0;
    while (keep < now.chainCount && keep < target.chainCount && now.chain[keep] == target.chain[keep]) ++keep;
    // Blocks to take back are free, or are given back just before.
    for (unsigned i = keep; i < target.chainCount; ++i)
        if (!blockIsFree(target.chain[i]) && !among(target.chain[i], now.chain + keep, now.chainCount - keep))
            return false;
    putText(inverse, head, now);
    for (unsigned i = keep; i < now.chainCount; ++i) releaseBlock(now.chain[i]);
    for (unsigned i = keep; i < target.chainCount; ++i) takeFreeBlock(target.chain[i]);
    writeContent(head, target);
    return true;
}

bool applyLink(Reader r, Side& inverse) {
    const BlockHandle line = r.u16();
    const BlockHandle next = r.u16();
    putLink(inverse, line, readLink(line, NEXT_LINE_AT));
    writeLink(line, NEXT_LINE_AT, next);
    return true;
}

// The line leaves the pool as removeLine() lets it go: head, then chain.
bool applyGone(Reader r, Side& inverse) {
    const BlockHandle head = r.u16();
    if (blockIsFree(head)) return false;
    LineContent now;
    readContent(head, now);
    putBack(inverse, head, readLink(head, NEXT_LINE_AT), now);
    releaseBlock(head);
    for (unsigned i = 0; i < now.chainCount; ++i) releaseBlock(now.chain[i]);
    return true;
}

bool applyBack(Reader r, Side& inverse) {
    const BlockHandle head = r.u16();
    const BlockHandle next = r.u16();
    LineContent target;
    r.content(target);
    if (!blockIsFree(head)) return false;
    for (unsigned i = 0; i < target.chainCount; ++i)
        if (!blockIsFree(target.chain[i])) return false;
    putGone(inverse, head);
    takeFreeBlock(head);
    for (unsigned i = 0; i < target.chainCount; ++i) takeFreeBlock(target.chain[i]);
    writeLink(head, NEXT_LINE_AT, next);
    writeContent(head, target);
    return true;
}

// Applies the record at `record`; false, with nothing changed, when a block
// it takes back is not free.
bool applyRecord(const uint8_t* record, Side& inverse) {
    Reader r{record + 1};
    switch (record[0]) {
    case TEXT: return applyText(r, inverse);
    case LINK: return applyLink(r, inverse);
    case GONE: return applyGone(r, inverse);
    case BACK: return applyBack(r, inverse);
    default: return false;
    }
}

size_t recordLengthBefore(Side& side, size_t end) {
    const uint8_t* t = side.at(end - TRAILER);
    return static_cast<size_t>(t[0] | (t[1] << 8));
}

// Applies the records of `side` from `end` back to `begin`, newest first,
// their inverses going to `inverse`. Stops at the first that cannot be
// applied and returns where it stopped (`begin` when all were).
size_t applyBackwards(Side& side, size_t begin, size_t end, Side& inverse) {
    size_t at = end;
    while (at > begin) {
        const size_t length = recordLengthBefore(side, at);
        if (!applyRecord(side.at(at - length), inverse)) return at;
        at -= length;
    }
    return at;
}

// Undoes or redoes the newest step of `from`, keeping its inverse in `to`.
HistoryMove moveStep(Side& from, Side& to, StepNote& note) {
    if (stepOpen || from.steps.empty()) return HistoryMove::Nothing;
    const Step step = from.steps.back();
    const size_t begin = from.beginOf(from.steps.size() - 1);
    const size_t mark = to.end();
    const size_t stopped = applyBackwards(from, begin, step.end, to);
    forgetLinePositions();
    linePosition = {topSentinel(), topSentinel()};
    if (stopped != begin) {
        // Put back what was applied; its inverses are the records still in
        // `from`, so what this gives is thrown away.
        Side discarded;
        (void)applyBackwards(to, mark, to.end(), discarded);
        to.bytes.resize(mark - to.base);
        return HistoryMove::NoRoom;
    }
    countChange();
    from.bytes.resize(begin - from.base);
    from.steps.pop_back();
    to.steps.push_back({step.serial, to.end(), step.note, 0});
    note = step.note;
    return HistoryMove::Done;
}

void dropOldestStep() {
    const Step oldest = undoSide.steps.front();
    undoSide.steps.pop_front();
    undoSide.start = oldest.end;
    baseSerial = oldest.serial;
    // The records before the oldest step go once they are half the buffer.
    const size_t dead = undoSide.start - undoSide.base;
    if (dead > undoSide.bytes.size() / 2) {
        undoSide.bytes.erase(undoSide.bytes.begin(), undoSide.bytes.begin() + static_cast<std::ptrdiff_t>(dead));
        undoSide.base = undoSide.start;
    }
}

void keepWithinLimits() {
    while (undoSide.steps.size() > 1 &&
           (undoSide.steps.size() + redoSide.steps.size() > stepLimit ||
            undoSide.liveBytes() + redoSide.liveBytes() > byteLimit))
        dropOldestStep();
}

bool historyEmpty() { return undoSide.steps.empty() && redoSide.steps.empty(); }

// True when the change about to be made is to be recorded. A change outside
// any step drops the history: its records could not be replayed over it.
bool recordingChange() {
    if (stepOpen) return !stepVoid;
    if (!historyEmpty()) clearHistory();
    baseSerial = nextSerial++;
    return false;
}

}  // namespace

void historyBeforeStore(BlockHandle head) {
    if (!recordingChange() || lastText == head) return;
    // Only the text before the first of a run of stores into one line is
    // needed: undoing puts that back, and what the line held between is
    // nowhere else. A store that changes nothing is no change to undo.
    LineContent now;
    readContent(head, now);
    if (now.length == workingLine.length && std::memcmp(now.text, workingLine.text, now.length) == 0) return;
    putText(undoSide, head, now);
    lastText = head;
}

void historyBeforeLink(BlockHandle line, BlockHandle fresh) {
    if (!recordingChange()) return;
    putGone(undoSide, fresh);
    putLink(undoSide, line, readLink(line, NEXT_LINE_AT));
    lastText = 0;
}

void historyBeforeRemove(BlockHandle previous, BlockHandle gone) {
    if (!recordingChange()) return;
    LineContent now;
    readContent(gone, now);
    putLink(undoSide, previous, gone);
    putBack(undoSide, gone, readLink(gone, NEXT_LINE_AT), now);
    lastText = 0;
}

void historyBeforeRelink(BlockHandle line) {
    if (!recordingChange()) return;
    putLink(undoSide, line, readLink(line, NEXT_LINE_AT));
    lastText = 0;
}

void openStep() {
    stepOpen = true;
    stepVoid = false;
    stepStart = undoSide.end();
    reopenedSerial = 0;
    lastText = 0;
}

// The newest step stays where it is while it is open again: its records go
// on at its end, and closing it moves that end.
bool reopenStep(uint64_t serial) {
    if (stepOpen || undoSide.steps.empty() || undoSide.steps.back().serial != serial || !redoSide.steps.empty())
        return false;
    stepOpen = true;
    stepVoid = false;
    stepStart = undoSide.end();
    reopenedSerial = serial;
    lastText = undoSide.steps.back().lastText;
    return true;
}

uint64_t closeStep(const StepNote& note, bool keepUnchanged) {
    if (!stepOpen) return 0;
    stepOpen = false;
    if (stepVoid) return 0;
    const uint64_t reopened = reopenedSerial;
    reopenedSerial = 0;
    if (reopened != 0) {
        Step& step = undoSide.steps.back();
        step.end = undoSide.end();
        step.note = note;
        step.lastText = lastText;
    } else {
        if (undoSide.end() == stepStart && !keepUnchanged) return 0;
        redoSide.clear();
        undoSide.steps.push_back({nextSerial++, undoSide.end(), note, lastText});
    }
    const uint64_t serial = undoSide.steps.back().serial;
    keepWithinLimits();
    return serial;
}

HistoryMove undoStep(StepNote& note) { return moveStep(undoSide, redoSide, note); }
HistoryMove redoStep(StepNote& note) { return moveStep(redoSide, undoSide, note); }

uint64_t historyPosition() { return undoSide.steps.empty() ? baseSerial : undoSide.steps.back().serial; }

void clearHistory() {
    undoSide.clear();
    redoSide.clear();
    baseSerial = nextSerial++;
    if (stepOpen) stepVoid = true;
    reopenedSerial = 0;
    lastText = 0;
}

unsigned undoableSteps() { return static_cast<unsigned>(undoSide.steps.size()); }
unsigned redoableSteps() { return static_cast<unsigned>(redoSide.steps.size()); }
size_t historyBytes() { return undoSide.liveBytes() + redoSide.liveBytes(); }

void setHistoryLimitsForTests(unsigned steps, size_t bytes) {
    stepLimit = steps == 0 ? HISTORY_STEPS : steps;
    byteLimit = bytes == 0 ? HISTORY_BYTES : bytes;
}
