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

using Records = std::vector<uint8_t>;

// Each step owns its records, oldest first, so that a step dropped, undone
// or redone gives back its own memory at once: the history never holds much
// more than the records it keeps.
struct Step {
    uint64_t serial;
    StepNote note;
    BlockHandle lastText;  // its newest record is the TEXT of this line (0: it is not)
    Records records;
};

// What a step costs the history: its records as allocated, and itself.
size_t costOf(const Step& step) { return step.records.capacity() + sizeof(Step); }

struct Side {
    std::deque<Step> steps;
    size_t bytes = 0;  // costOf() of every step

    void push(Step&& step) {
        bytes += costOf(step);
        steps.push_back(std::move(step));
    }
    Step popNewest() {
        Step step = std::move(steps.back());
        steps.pop_back();
        bytes -= costOf(step);
        return step;
    }
    void dropOldest() {
        bytes -= costOf(steps.front());
        steps.pop_front();
    }
    void clear() {
        steps.clear();
        bytes = 0;
    }
};

Side undoSide, redoSide;

bool stepOpen = false;
bool stepVoid = false;         // the history was dropped while the step was open
Records openRecords;           // the records of a new step while it is open
Records* recordsOut = &openRecords;  // where the open step's records go
size_t reopenedCost = 0;       // costOf() the newest step when it was opened again
uint64_t reopenedSerial = 0;   // the open step is this one, opened again
BlockHandle lastText = 0;      // the open step's newest record is this line's TEXT
uint64_t nextSerial = 1;
uint64_t baseSerial = 0;       // names the state the oldest step starts from
unsigned stepLimit = HISTORY_STEPS;
size_t byteLimit = HISTORY_BYTES;

// --- Writing and reading records ---------------------------------------------

struct Writer {
    Records& out;
    size_t begin;

    explicit Writer(Records& records, RecordKind kind) : out(records), begin(records.size()) { out.push_back(kind); }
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

void putText(Records& out, BlockHandle head, const LineContent& c) {
    Writer w(out, TEXT);
    w.u16(head);
    w.content(c);
}

void putLink(Records& out, BlockHandle line, BlockHandle next) {
    Writer w(out, LINK);
    w.u16(line);
    w.u16(next);
}

void putGone(Records& out, BlockHandle head) {
    Writer w(out, GONE);
    w.u16(head);
}

void putBack(Records& out, BlockHandle head, BlockHandle next, const LineContent& c) {
    Writer w(out, BACK);
    w.u16(head);
    w.u16(next);
    w.content(c);
}

// --- Applying records ----------------------------------------------------------

bool among(BlockHandle h, const BlockHandle* list, unsigned count) {
    return std::find(list, list + count, h) != list + count;
}

bool applyText(Reader r, Records& inverse) {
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

bool applyLink(Reader r, Records& inverse) {
    const BlockHandle line = r.u16();
    const BlockHandle next = r.u16();
    putLink(inverse, line, readLink(line, NEXT_LINE_AT));
    writeLink(line, NEXT_LINE_AT, next);
    return true;
}

// The line leaves the pool as removeLine() lets it go: head, then chain.
bool applyGone(Reader r, Records& inverse) {
    const BlockHandle head = r.u16();
    if (blockIsFree(head)) return false;
    LineContent now;
    readContent(head, now);
    putBack(inverse, head, readLink(head, NEXT_LINE_AT), now);
    releaseBlock(head);
    for (unsigned i = 0; i < now.chainCount; ++i) releaseBlock(now.chain[i]);
    return true;
}

bool applyBack(Reader r, Records& inverse) {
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
bool applyRecord(const uint8_t* record, Records& inverse) {
    Reader r{record + 1};
    switch (record[0]) {
    case TEXT: return applyText(r, inverse);
    case LINK: return applyLink(r, inverse);
    case GONE: return applyGone(r, inverse);
    case BACK: return applyBack(r, inverse);
    default: return false;
    }
}

size_t recordLengthBefore(const Records& records, size_t end) {
    const uint8_t* t = records.data() + end - TRAILER;
    return static_cast<size_t>(t[0] | (t[1] << 8));
}

// Applies `records` from `end` back to the start, newest first, their
// inverses going to `inverse`. Stops at the first that cannot be applied
// and returns where it stopped (0 when all were).
size_t applyBackwards(const Records& records, size_t end, Records& inverse) {
    size_t at = end;
    while (at > 0) {
        const size_t length = recordLengthBefore(records, at);
        if (!applyRecord(records.data() + at - length, inverse)) return at;
        at -= length;
    }
    return at;
}

// Undoes or redoes the newest step of `from`, keeping its inverse in `to`.
HistoryMove moveStep(Side& from, Side& to, StepNote& note) {
    if (stepOpen || from.steps.empty()) return HistoryMove::Nothing;
    const Step& step = from.steps.back();
    Records inverse;
    const size_t stopped = applyBackwards(step.records, step.records.size(), inverse);
    forgetLinePositions();
    linePosition = {topSentinel(), topSentinel()};
    if (stopped != 0) {
        // Put back what was applied; its inverses are the records still in
        // the step, so what this gives is thrown away.
        Records discarded;
        (void)applyBackwards(inverse, inverse.size(), discarded);
        return HistoryMove::NoRoom;
    }
    countChange();
    Step moved = from.popNewest();
    note = moved.note;
    // Its records go as soon as their inverse has taken their place.
    moved.records = Records();
    inverse.shrink_to_fit();
    to.push({moved.serial, moved.note, 0, std::move(inverse)});
    return HistoryMove::Done;
}

void keepWithinLimits() {
    while (undoSide.steps.size() > 1 && (undoSide.steps.size() + redoSide.steps.size() > stepLimit ||
                                         undoSide.bytes + redoSide.bytes > byteLimit)) {
        baseSerial = undoSide.steps.front().serial;
        undoSide.dropOldest();
    }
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
    putText(*recordsOut, head, now);
    lastText = head;
}

void historyBeforeLink(BlockHandle line, BlockHandle fresh) {
    if (!recordingChange()) return;
    putGone(*recordsOut, fresh);
    putLink(*recordsOut, line, readLink(line, NEXT_LINE_AT));
    lastText = 0;
}

void historyBeforeRemove(BlockHandle previous, BlockHandle gone) {
    if (!recordingChange()) return;
    LineContent now;
    readContent(gone, now);
    putLink(*recordsOut, previous, gone);
    putBack(*recordsOut, gone, readLink(gone, NEXT_LINE_AT), now);
    lastText = 0;
}

void historyBeforeRelink(BlockHandle line) {
    if (!recordingChange()) return;
    putLink(*recordsOut, line, readLink(line, NEXT_LINE_AT));
    lastText = 0;
}

void openStep() {
    stepOpen = true;
    stepVoid = false;
    openRecords.clear();
    recordsOut = &openRecords;
    reopenedSerial = 0;
    lastText = 0;
}

// The newest step stays where it is while it is open again: its records go
// on at its end.
bool reopenStep(uint64_t serial) {
    if (stepOpen || undoSide.steps.empty() || undoSide.steps.back().serial != serial || !redoSide.steps.empty())
        return false;
    stepOpen = true;
    stepVoid = false;
    Step& newest = undoSide.steps.back();
    recordsOut = &newest.records;
    reopenedCost = costOf(newest);
    reopenedSerial = serial;
    lastText = newest.lastText;
    return true;
}

uint64_t closeStep(const StepNote& note, bool keepUnchanged) {
    if (!stepOpen) return 0;
    stepOpen = false;
    recordsOut = &openRecords;
    if (stepVoid) return 0;
    const uint64_t reopened = reopenedSerial;
    reopenedSerial = 0;
    if (reopened != 0) {
        Step& step = undoSide.steps.back();
        step.note = note;
        step.lastText = lastText;
        undoSide.bytes += costOf(step) - reopenedCost;
    } else {
        if (openRecords.empty() && !keepUnchanged) return 0;
        redoSide.clear();
        // The step before can no longer be opened again: it keeps only the
        // room its records take.
        if (!undoSide.steps.empty()) {
            Step& before = undoSide.steps.back();
            undoSide.bytes -= costOf(before);
            before.records.shrink_to_fit();
            undoSide.bytes += costOf(before);
        }
        undoSide.push({nextSerial++, note, lastText, std::move(openRecords)});
        openRecords = Records();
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
    openRecords.clear();
    recordsOut = &openRecords;
    baseSerial = nextSerial++;
    if (stepOpen) stepVoid = true;
    reopenedSerial = 0;
    lastText = 0;
}

unsigned undoableSteps() { return static_cast<unsigned>(undoSide.steps.size()); }
unsigned redoableSteps() { return static_cast<unsigned>(redoSide.steps.size()); }
size_t historyBytes() { return undoSide.bytes + redoSide.bytes; }

void setHistoryLimitsForTests(unsigned steps, size_t bytes) {
    stepLimit = steps == 0 ? HISTORY_STEPS : steps;
    byteLimit = bytes == 0 ? HISTORY_BYTES : bytes;
}
