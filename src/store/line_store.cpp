// The block pool, the line chain between its two sentinels, and the
// WorkingLine.
//
// The pool is reserved whole at start so that a block never moves: a pointer
// from blockBytes() stays valid for the whole run. Handle h names pool[h];
// pool[0] stands for "none" and is never handed out.
#include "store/line_store.h"

#include <cstring>

#include "store/block_pool.h"

WorkingLine workingLine;
LinePosition linePosition;

namespace {

constexpr BlockHandle TOP = 1;
constexpr BlockHandle BOTTOM = 2;
constexpr BlockHandle FIRST_ALLOCATABLE = 3;

constexpr uint8_t TOP_TEXT[] = "===== Top of File ======";
constexpr uint8_t BOTTOM_TEXT[] = "==== Bottom of File ====";
constexpr unsigned SENTINEL_LENGTH = 24;
static_assert(sizeof TOP_TEXT == SENTINEL_LENGTH + 1 && sizeof BOTTOM_TEXT == SENTINEL_LENGTH + 1);
static_assert(HEAD_TEXT_AT + HEAD_TEXT_BYTES == LINK_AT);
static_assert(CONTINUATION_TEXT_BYTES == LINK_AT);

Block pool[MAX_POOL_BLOCKS + 1];
// Every handle below poolTop has been handed out at least once.
unsigned poolTop = FIRST_ALLOCATABLE;
unsigned poolLimit = MAX_POOL_BLOCKS;  // highest handle the pool may reach
BlockHandle freeHead = 0;
BlockHandle freeTail = 0;
unsigned freeCount = 0;
// Beside the list in the blocks, outside the pool: which blocks are free,
// and the one before each in the list (0 for the head), so that the history
// can take back a given block from anywhere in the list.
bool isFree[MAX_POOL_BLOCKS + 1];
BlockHandle freePrevious[MAX_POOL_BLOCKS + 1];
uint64_t changes = 0;  // never reset: a count remembered across a reset stays comparable

uint8_t* bytesOf(BlockHandle h) { return pool[h].bytes; }

BlockHandle read16(BlockHandle h, size_t at) {
    const uint8_t* b = bytesOf(h) + at;
    return static_cast<BlockHandle>(b[0] | (b[1] << 8));
}

void write16(BlockHandle h, size_t at, BlockHandle value) {
    uint8_t* b = bytesOf(h) + at;
    b[0] = static_cast<uint8_t>(value & 0xFF);
    b[1] = static_cast<uint8_t>(value >> 8);
}

unsigned lengthOf(BlockHandle h) { return bytesOf(h)[LENGTH_AT]; }
BlockHandle continuationOf(BlockHandle h) { return read16(h, LINK_AT); }

void makeSentinel(BlockHandle h, const uint8_t* text, BlockHandle next) {
    std::memset(bytesOf(h), 0, BLOCK_SIZE);
    write16(h, NEXT_LINE_AT, next);
    bytesOf(h)[LENGTH_AT] = SENTINEL_LENGTH;
    std::memcpy(bytesOf(h) + HEAD_TEXT_AT, text, SENTINEL_LENGTH);
}

// Releases a continuation chain starting at `first`, in chain order.
void releaseChain(BlockHandle first) {
    while (first != 0) {
        BlockHandle next = continuationOf(first);
        releaseBlock(first);
        first = next;
    }
}

// Remembered line positions, so that locating a line near the last one
// located does not walk the whole chain from the top. Every SPACING-th line
// is remembered as it is walked past, and so is the last line located. A
// change to the next-line link of line k keeps what is remembered of lines
// 0 … k and forgets the rest; a link changed on a line whose number is not
// known forgets everything. The results are those of walking from the top.
constexpr unsigned SPACING = 256;
constexpr unsigned SLOTS = (MAX_POOL_BLOCKS + 1) / SPACING + 1;
BlockHandle slot[SLOTS];  // slot[s] is line s * SPACING, for s < validSlots
unsigned validSlots = 1;

struct Located {
    bool known;
    unsigned number;
    BlockHandle current, previous;  // lines number and number - 1
};
Located located{};

void forgetIndex() {
    slot[0] = TOP;
    validSlots = 1;
    located.known = false;
}

// The next-line link of line k is about to change: lines after k may move.
void linesChangeAfter(unsigned k) {
    if (validSlots > k / SPACING + 1) validSlots = k / SPACING + 1;
    if (located.known && located.number > k) located.known = false;
}

// The same for a line known only by its handle.
void linesChangeAfterLine(BlockHandle line) {
    if (line == TOP)
        linesChangeAfter(0);
    else if (located.known && line == located.current)
        linesChangeAfter(located.number);
    else if (located.known && located.number > 0 && line == located.previous)
        linesChangeAfter(located.number - 1);
    else
        linesChangeAfter(0);
}

}  // namespace

uint8_t* poolBlock(BlockHandle h) { return bytesOf(h); }
BlockHandle readLink(BlockHandle h, size_t at) { return read16(h, at); }
void writeLink(BlockHandle h, size_t at, BlockHandle value) { write16(h, at, value); }

bool blockIsFree(BlockHandle h) { return isFree[h]; }

void takeFreeBlock(BlockHandle h) {
    const BlockHandle before = freePrevious[h];
    const BlockHandle after = read16(h, FREE_LINK_AT);
    if (before == 0)
        freeHead = after;
    else
        write16(before, FREE_LINK_AT, after);
    if (after == 0)
        freeTail = before;
    else
        freePrevious[after] = before;
    isFree[h] = false;
    --freeCount;
}

void forgetLinePositions() { forgetIndex(); }
void countChange() { ++changes; }

void resetLineStore() {
    makeSentinel(TOP, TOP_TEXT, BOTTOM);
    makeSentinel(BOTTOM, BOTTOM_TEXT, 0);
    // Blocks from a run before are free no more: the pool starts again.
    for (unsigned h = FIRST_ALLOCATABLE; h < poolTop; ++h) isFree[h] = false;
    poolTop = FIRST_ALLOCATABLE;
    freeHead = freeTail = 0;
    freeCount = 0;
    clearHistory();
    linePosition = {TOP, TOP};
    workingLine.length = 0;
    forgetIndex();
}

BlockHandle topSentinel() { return TOP; }
BlockHandle bottomSentinel() { return BOTTOM; }

BlockHandle allocateBlock() {
    if (freeHead != 0) {
        BlockHandle h = freeHead;
        freeHead = read16(h, FREE_LINK_AT);
        if (freeHead == 0)
            freeTail = 0;
        else
            freePrevious[freeHead] = 0;
        isFree[h] = false;
        --freeCount;
        return h;
    }
    // Exhausted: callers check blocksAvailable() or blocksToBorrow() first,
    // so this is a fault in the caller. Handing out "none" keeps every real
    // block intact.
    if (poolTop > poolLimit) return 0;
    return static_cast<BlockHandle>(poolTop++);
}

void releaseBlock(BlockHandle block) {
    write16(block, FREE_LINK_AT, 0);
    if (freeHead == 0)
        freeHead = block;
    else
        write16(freeTail, FREE_LINK_AT, block);
    freePrevious[block] = freeTail;
    isFree[block] = true;
    freeTail = block;
    ++freeCount;
}

unsigned blocksToBorrow() {
    unsigned untouched = poolTop > poolLimit ? 0 : poolLimit - poolTop + 1;
    return freeCount + untouched;
}

unsigned blocksAvailable() {
    unsigned all = blocksToBorrow();
    return all > BORROWERS_RESERVE ? all - BORROWERS_RESERVE : 0;
}

unsigned blocksNeededToStore() {
    unsigned had = continuationBlocksFor(lengthOf(linePosition.current));
    unsigned need = continuationBlocksFor(workingLine.length);
    return need > had ? need - had : 0;
}

void locateLine(unsigned n) {
    if (n == 0) {
        linePosition = {TOP, TOP};
        return;
    }
    if (located.known && located.number == n) {
        linePosition = {located.current, located.previous};
        return;
    }
    // Start from the nearest remembered line before n - 1, so that at least
    // one step is walked and `previous` comes out of the walk.
    unsigned at = 0;
    BlockHandle line = TOP;
    unsigned s = (n - 1) / SPACING;
    if (s >= validSlots) s = validSlots - 1;
    if (located.known && located.number < n && located.number >= s * SPACING) {
        at = located.number;
        line = located.current;
    } else {
        at = s * SPACING;
        line = slot[s];
    }
    BlockHandle previous = TOP;
    for (; at < n; ++at) {
        previous = line;
        line = read16(line, NEXT_LINE_AT);
        unsigned number = at + 1;
        if (number % SPACING == 0 && number / SPACING == validSlots && line != 0) slot[validSlots++] = line;
    }
    linePosition = {line, previous};
    located = {true, n, line, previous};
}

void stepToNextLine() {
    linePosition.previous = linePosition.current;
    linePosition.current = read16(linePosition.current, NEXT_LINE_AT);
}

void restoreLinePosition(const LinePosition& saved) { linePosition = saved; }

unsigned lineLength(BlockHandle line) { return lengthOf(line); }

// Whole blocks are copied, each by a copy of fixed size, which the compiler
// makes a few moves: a copy of the exact length costs a call per block.
unsigned copyLineText(BlockHandle line, uint8_t* out) {
    const unsigned length = lengthOf(line);
    std::memcpy(out, bytesOf(line) + HEAD_TEXT_AT, HEAD_TEXT_BYTES);
    unsigned done = HEAD_TEXT_BYTES;
    // A line longer than its head owns the continuation blocks its text
    // needs, and no more.
    for (BlockHandle c = continuationOf(line); done < length; c = continuationOf(c), done += CONTINUATION_TEXT_BYTES)
        std::memcpy(out + done, bytesOf(c), CONTINUATION_TEXT_BYTES);
    return length;
}

unsigned copyStoredLine(BlockHandle line, uint8_t out[MAX_LINE_LENGTH]) {
    unsigned length = lengthOf(line);
    if (length > MAX_LINE_LENGTH) length = MAX_LINE_LENGTH;
    unsigned n = length < HEAD_TEXT_BYTES ? length : HEAD_TEXT_BYTES;
    for (unsigned i = 0; i < n; ++i) out[i] = bytesOf(line)[HEAD_TEXT_AT + i];
    unsigned done = n;
    BlockHandle c = continuationOf(line);
    for (unsigned links = continuationBlocksFor(length); links > 0 && c != 0 && done < length; --links) {
        unsigned part = length - done < CONTINUATION_TEXT_BYTES ? length - done : CONTINUATION_TEXT_BYTES;
        for (unsigned i = 0; i < part; ++i) out[done + i] = bytesOf(c)[i];
        done += part;
        c = continuationOf(c);
    }
    return done;
}

void loadWorkingLine() {
    BlockHandle h = linePosition.current;
    unsigned length = lengthOf(h);
    workingLine.length = static_cast<uint8_t>(length);
    unsigned n = length < HEAD_TEXT_BYTES ? length : HEAD_TEXT_BYTES;
    std::memcpy(workingLine.text, bytesOf(h) + HEAD_TEXT_AT, n);
    unsigned done = n;
    for (BlockHandle c = continuationOf(h); c != 0 && done < length; c = continuationOf(c)) {
        unsigned part = length - done < CONTINUATION_TEXT_BYTES ? length - done : CONTINUATION_TEXT_BYTES;
        std::memcpy(workingLine.text + done, bytesOf(c), part);
        done += part;
    }
}

void storeWorkingLine() {
    ++changes;
    BlockHandle head = linePosition.current;
    historyBeforeStore(head);
    unsigned had = continuationBlocksFor(lengthOf(head));
    unsigned need = continuationBlocksFor(workingLine.length);

    // The last block the line keeps (the head when it keeps no continuation).
    BlockHandle last = head;
    for (unsigned i = 0; i < had && i < need; ++i) last = continuationOf(last);
    if (need < had) {
        releaseChain(continuationOf(last));
        write16(last, LINK_AT, 0);
    }
    for (unsigned i = had; i < need; ++i) {
        BlockHandle fresh = allocateBlock();
        write16(fresh, LINK_AT, 0);
        write16(last, LINK_AT, fresh);
        last = fresh;
    }

    unsigned length = workingLine.length;
    bytesOf(head)[LENGTH_AT] = static_cast<uint8_t>(length);
    unsigned n = length < HEAD_TEXT_BYTES ? length : HEAD_TEXT_BYTES;
    std::memcpy(bytesOf(head) + HEAD_TEXT_AT, workingLine.text, n);
    unsigned done = n;
    for (BlockHandle c = continuationOf(head); c != 0; c = continuationOf(c)) {
        unsigned part = length - done < CONTINUATION_TEXT_BYTES ? length - done : CONTINUATION_TEXT_BYTES;
        std::memcpy(bytesOf(c), workingLine.text + done, part);
        done += part;
    }
}

BlockHandle linkEmptyLine(BlockHandle line) {
    ++changes;
    linesChangeAfterLine(line);
    BlockHandle fresh = allocateBlock();
    if (fresh != 0) historyBeforeLink(line, fresh);
    write16(fresh, NEXT_LINE_AT, read16(line, NEXT_LINE_AT));
    bytesOf(fresh)[LENGTH_AT] = 0;
    write16(fresh, LINK_AT, 0);
    write16(line, NEXT_LINE_AT, fresh);
    return fresh;
}

void removeLine() {
    ++changes;
    BlockHandle gone = linePosition.current;
    historyBeforeRemove(linePosition.previous, gone);
    linesChangeAfterLine(linePosition.previous);
    write16(linePosition.previous, NEXT_LINE_AT, read16(gone, NEXT_LINE_AT));
    BlockHandle chain = continuationOf(gone);
    releaseBlock(gone);
    releaseChain(chain);
}

void clearDocument() {
    ++changes;
    forgetIndex();
    clearHistory();
    BlockHandle first = read16(TOP, NEXT_LINE_AT);
    releaseChain(continuationOf(first));
    BlockHandle line = read16(first, NEXT_LINE_AT);
    while (line != BOTTOM) {
        BlockHandle next = read16(line, NEXT_LINE_AT);
        BlockHandle chain = continuationOf(line);
        releaseBlock(line);
        releaseChain(chain);
        line = next;
    }
    bytesOf(first)[LENGTH_AT] = 0;
    write16(first, LINK_AT, 0);
    write16(first, NEXT_LINE_AT, BOTTOM);
    linePosition = {first, TOP};
}

BlockHandle nextLineLink(BlockHandle line) { return read16(line, NEXT_LINE_AT); }
void setNextLineLink(BlockHandle line, BlockHandle next) {
    ++changes;
    historyBeforeRelink(line);
    linesChangeAfterLine(line);
    write16(line, NEXT_LINE_AT, next);
}

uint64_t lineStoreChanges() { return changes; }

uint8_t* blockBytes(BlockHandle block) { return bytesOf(block); }

void setPoolLimitForTests(unsigned limit) {
    poolLimit = limit == 0 || limit > MAX_POOL_BLOCKS ? MAX_POOL_BLOCKS : limit;
}

namespace {

// One mark per handle below poolTop: who owns the block.
enum : uint8_t { UNSEEN = 0, IN_LINE = 1, IN_FREE_LIST = 2 };
uint8_t owner[MAX_POOL_BLOCKS + 1];

bool validHandle(BlockHandle h) { return h != 0 && h < poolTop; }

const char* claim(BlockHandle h, uint8_t who) {
    if (!validHandle(h)) return "a link names a block outside the pool";
    if (owner[h] != UNSEEN) return owner[h] == who ? "a block is reached twice" : "a block is both in a line and free";
    owner[h] = who;
    return nullptr;
}

const char* checkSentinel(BlockHandle h, const uint8_t* text) {
    const uint8_t* b = bytesOf(h);
    if (b[LENGTH_AT] != SENTINEL_LENGTH || std::memcmp(b + HEAD_TEXT_AT, text, SENTINEL_LENGTH) != 0)
        return "a sentinel's text changed";
    for (size_t i = HEAD_TEXT_AT + SENTINEL_LENGTH; i < LINK_AT; ++i)
        if (b[i] != 0) return "a sentinel's spare bytes are not zero";
    if (continuationOf(h) != 0) return "a sentinel has a continuation block";
    return nullptr;
}

// Claims a line's head block and its continuation chain; checks the capacity rule.
const char* claimLine(BlockHandle head) {
    if (const char* e = claim(head, IN_LINE)) return e;
    unsigned blocks = 0;
    for (BlockHandle c = continuationOf(head); c != 0; c = continuationOf(c)) {
        if (const char* e = claim(c, IN_LINE)) return e;
        ++blocks;
    }
    if (blocks != continuationBlocksFor(lengthOf(head))) return "a line owns the wrong number of blocks";
    return nullptr;
}

const char* checkChain(unsigned lineCount) {
    BlockHandle line = TOP;
    for (unsigned n = 1; n <= lineCount; ++n) {
        line = read16(line, NEXT_LINE_AT);
        if (line == BOTTOM) return "the chain reaches the bottom sentinel too early";
        if (const char* e = claimLine(line)) return e;
    }
    if (read16(line, NEXT_LINE_AT) != BOTTOM) return "the chain does not reach the bottom sentinel after lineCount lines";
    if (read16(BOTTOM, NEXT_LINE_AT) != 0) return "the bottom sentinel links onward";
    return nullptr;
}

const char* checkFreeList() {
    unsigned count = 0;
    BlockHandle last = 0;
    for (BlockHandle h = freeHead; h != 0; h = read16(h, FREE_LINK_AT)) {
        if (const char* e = claim(h, IN_FREE_LIST)) return e;
        if (freePrevious[h] != last) return "a free block does not know the one before it";
        last = h;
        ++count;
    }
    if (last != freeTail) return "the free list's tail is not its last block";
    if (count != freeCount) return "the free list's count is wrong";
    return nullptr;
}

// What is remembered of line positions must be what walking finds.
const char* checkIndex(unsigned lineCount) {
    if (slot[0] != TOP || validSlots < 1) return "the remembered top line is wrong";
    if ((validSlots - 1) * SPACING > lineCount + 1) return "a line past the bottom sentinel is remembered";
    if (located.known && located.number > lineCount + 1) return "the last located line is past the bottom sentinel";
    BlockHandle line = TOP, previous = TOP;
    for (unsigned n = 0; n <= lineCount + 1; ++n) {
        if (n > 0) {
            previous = line;
            line = read16(line, NEXT_LINE_AT);
        }
        if (n % SPACING == 0 && n / SPACING < validSlots && slot[n / SPACING] != line)
            return "a remembered line position is stale";
        if (located.known && located.number == n && (located.current != line || located.previous != previous))
            return "the last located line is stale";
    }
    return nullptr;
}

}  // namespace

const char* checkLineStore(unsigned lineCount, unsigned blockBegin, unsigned blockEnd) {
    if (lineCount < 1) return "the document has no line";
    if (poolTop - 1 > poolLimit) return "the pool grew past its limit";
    if (const char* e = checkSentinel(TOP, TOP_TEXT)) return e;
    if (const char* e = checkSentinel(BOTTOM, BOTTOM_TEXT)) return e;
    std::memset(owner, UNSEEN, poolTop);
    owner[TOP] = owner[BOTTOM] = IN_LINE;
    if (const char* e = checkChain(lineCount)) return e;
    if (const char* e = checkFreeList()) return e;
    if (const char* e = checkIndex(lineCount)) return e;
    for (unsigned h = FIRST_ALLOCATABLE; h < poolTop; ++h) {
        if (owner[h] == UNSEEN) return "a block is neither in a line nor free";
        if (isFree[h] != (owner[h] == IN_FREE_LIST)) return "a block's free mark is wrong";
    }
    if (blockBegin < 1 || blockBegin > lineCount) return "blockBegin is outside 1 … lineCount";
    if (blockEnd < 1 || blockEnd > lineCount) return "blockEnd is outside 1 … lineCount";
    return nullptr;
}
