// The line store: every line of the document lives in a chain of 32-byte
// blocks taken from one pool, and all line text passes through the one
// WorkingLine.
//
// Lines form a singly linked chain from the top sentinel (line 0) to the
// bottom sentinel (line lineCount + 1). A line of length L owns exactly
// (L + 2) / 30 continuation blocks behind its head block. Released blocks go
// to the tail of a FIFO free list; allocation takes its head, and only when the
// list is empty does the pool top advance.
#pragma once

#include <cstddef>
#include <cstdint>

// Names a block; 0 is none. Other parts only compare handles.
using BlockHandle = uint16_t;

inline constexpr size_t BLOCK_SIZE = 32;
inline constexpr unsigned HEAD_TEXT_BYTES = 27;
inline constexpr unsigned CONTINUATION_TEXT_BYTES = 30;
inline constexpr unsigned MAX_LINE_LENGTH = 255;
// Handles are 16 bits and 0 is none, so the pool can never hold more.
inline constexpr unsigned MAX_POOL_BLOCKS = 65535;

// Head block:         [0..1] next-line link, [2] length, [3..29] text,
//                     [30..31] continuation link.
// Continuation block: [0..29] text, [30..31] continuation link.
// Free block:         [0..1] link to the next free block.
struct Block {
    uint8_t bytes[BLOCK_SIZE];
};

// The one buffer all line text passes through. Two bytes of room after the
// longest line let writers append CR LF in place.
struct WorkingLine {
    uint8_t length;
    uint8_t text[MAX_LINE_LENGTH + 2];
};

// The located position: after locateLine(n), `current` is line n and
// `previous` is line n - 1 (both the top sentinel for n = 0).
struct LinePosition {
    BlockHandle current;
    BlockHandle previous;
};

extern WorkingLine workingLine;   // any part that edits or shows text
// Set by locateLine and stepToNextLine; parts may set `current` (to load a
// line they hold a handle of) but never `previous`.
extern LinePosition linePosition;

// Number of continuation blocks a line of `length` characters owns.
constexpr unsigned continuationBlocksFor(unsigned length) { return (length + 2) / 30; }

// Resets the store to its start: the two sentinels linked to each other, an
// empty free list, nothing above them allocated.
void resetLineStore();

BlockHandle topSentinel();
BlockHandle bottomSentinel();

// Takes the free list's head, or else advances the pool top. The caller must
// have checked blocksAvailable() (or, borrowing, blocksToBorrow()); the
// block's contents are undefined.
BlockHandle allocateBlock();
// Appends the block to the free list's tail.
void releaseBlock(BlockHandle block);

// Blocks the document never takes: a borrower always finds them, so that the
// Load dialog can list "." and ".." (the way out of a directory) even when
// the document fills the pool.
inline constexpr unsigned BORROWERS_RESERVE = 2;

// How many blocks the document may still take: what allocateBlock() can hand
// out (free list plus the room above the pool top) less the borrowers'
// reserve. Commands ask before they change anything, so that an exhausted
// pool refuses a command instead of corrupting the document.
unsigned blocksAvailable();
// How many blocks a borrower may take for the time it runs, the reserve
// included; it gives every one back before the document changes.
unsigned blocksToBorrow();
// Blocks storeWorkingLine() would take for the WorkingLine into `current`
// beyond the ones that line already owns (0 when it shrinks or stays).
unsigned blocksNeededToStore();

// Sets the located position to line n, 0 … lineCount + 1: the lines that
// walking n links from the top sentinel reaches. Remembered positions let it
// start nearer, so next-line links must change only through linkEmptyLine,
// removeLine, clearDocument and setNextLineLink; checkLineStore() verifies
// what is remembered.
void locateLine(unsigned n);
// Moves the located position one line down: `previous` becomes `current`
// and `current` the line after it. One step along the chain, for parts that
// visit lines in order. `current` must not be the bottom sentinel.
void stepToNextLine();
// Puts back a located position saved from linePosition earlier, for a part
// that walks the document while another waits between the steps of a
// command (the idle snapshot). No next-line link may have changed since.
void restoreLinePosition(const LinePosition& saved);
// The number of characters `line` holds, without loading it.
unsigned lineLength(BlockHandle line);
// For a crash handler: the characters `line` holds, copied into `out` from
// its blocks as they are, never through the WorkingLine (which a crash may
// catch half stored), following no more continuation links than its length
// needs. Changes nothing; async-signal-safe. Returns the length copied.
unsigned copyStoredLine(BlockHandle line, uint8_t out[MAX_LINE_LENGTH]);
// Copies line `current` into the WorkingLine.
void loadWorkingLine();
// Copies the text of `line` to `out` and returns its length, for a part
// that reads every line in a row (a save) and needs neither the
// WorkingLine nor the located position. The bytes after the text, up to
// the end of the line's last block, are copied too (what they hold means
// nothing): `out` has room for LINE_COPY_ROOM bytes.
unsigned copyLineText(BlockHandle line, uint8_t* out);
inline constexpr unsigned LINE_COPY_ROOM =
    HEAD_TEXT_BYTES + CONTINUATION_TEXT_BYTES * continuationBlocksFor(MAX_LINE_LENGTH);
// Writes the WorkingLine into line `current`, growing or shrinking its
// continuation chain to the capacity rule. Needs blocksNeededToStore() free.
void storeWorkingLine();
// Links a new empty line after `line` and returns it; takes one block.
BlockHandle linkEmptyLine(BlockHandle line);
// Unlinks `current` (never a sentinel) from `previous` and releases its
// head block, then its continuation chain in order.
void removeLine();
// Reduces the document to line 1, emptied, keeping its head block.
// `current` is line 1, `previous` the top sentinel.
void clearDocument();

BlockHandle nextLineLink(BlockHandle line);
void setNextLineLink(BlockHandle line, BlockHandle next);

// Counts the changes to the document: every store of the WorkingLine, line
// linked, removed or relinked, and every clearDocument(). It only grows, so a
// part that remembers it can tell later whether the lines may have changed
// since. Borrowed blocks (blockBytes) are not counted: they hold no line.
uint64_t lineStoreChanges();

// Raw access for borrowers of blocks (the Load dialog's entry list).
uint8_t* blockBytes(BlockHandle block);

// --- History: undo and redo ------------------------------------------------
//
// While a step is open, every change to the lines is recorded with what it
// replaced, outside the pool (the pool's capacity stays exactly what it is).
// Undoing a step puts the lines back as they were before it, in the very
// blocks they had, and redoing it puts its changes back again. A change made
// while no step is open cannot be undone, and drops the history; so do
// clearDocument() and resetLineStore(), for a new document starts a new
// history. The oldest steps go beyond HISTORY_STEPS steps or HISTORY_BYTES
// bytes of memory taken by their records.

inline constexpr unsigned HISTORY_STEPS = 100000;
inline constexpr size_t HISTORY_BYTES = size_t{64} << 20;

// What the caller keeps with each step and gets back when it is undone or
// redone (the editing position before and after it).
struct StepNote {
    alignas(8) uint8_t bytes[40];
};

// Opens a step: the changes until closeStep() are one step.
void openStep();
// Opens the newest step again, so that the changes until closeStep() join
// it, if it is still the newest: `serial` is on top and nothing was undone
// since. False (and no step open) otherwise.
[[nodiscard]] bool reopenStep(uint64_t serial);
// Closes the open step, keeping `note` with it. A step that changed nothing
// is no step unless `keepUnchanged` (a change the caller keeps, not the
// store's). A new step drops the steps that could have been redone. Returns
// the step's serial, unique for the run, or 0 when no step was kept.
uint64_t closeStep(const StepNote& note, bool keepUnchanged);

enum class HistoryMove : uint8_t {
    Nothing,  // no step to undo or redo: nothing changed
    Done,     // the lines are as before (after) the step; `note` is its note
    NoRoom,   // a block the step needs back is held elsewhere: nothing changed
};
HistoryMove undoStep(StepNote& note);
HistoryMove redoStep(StepNote& note);
// Names the state the history is at: the serial of the newest step not
// undone, or a serial of the history's start. Equal names, equal lines.
uint64_t historyPosition();
void clearHistory();
// Steps that can be undone or redone, and the memory the history takes.
unsigned undoableSteps();
unsigned redoableSteps();
size_t historyBytes();

// For tests: bounds in place of HISTORY_STEPS and HISTORY_BYTES; 0 and 0
// restore them.
void setHistoryLimitsForTests(unsigned steps, size_t bytes);

// For tests: pretend the pool ends after `limit` blocks (counting the
// sentinels), so that exhaustion can be reached quickly. 0 restores the
// real limit.
void setPoolLimitForTests(unsigned limit);

// For tests and fuzzers: checks every invariant of the store for a document
// of `lineCount` lines with the given block markers. Returns nullptr when all
// hold, otherwise a description of the first one broken.
const char* checkLineStore(unsigned lineCount, unsigned blockBegin, unsigned blockEnd);
