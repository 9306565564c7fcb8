// Between the store's own files, and no other part: the pool's blocks as
// bytes, the free list taken from at any place in it, and the history's
// hooks in the mutators. The history puts lines back block for block, so it
// works below the line operations that other parts use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/line_store.h"

// Offsets inside a block; 16-bit links are stored little-endian.
inline constexpr size_t NEXT_LINE_AT = 0;
inline constexpr size_t LENGTH_AT = 2;
inline constexpr size_t HEAD_TEXT_AT = 3;
inline constexpr size_t LINK_AT = 30;  // continuation link, head or continuation block
inline constexpr size_t FREE_LINK_AT = 0;

uint8_t* poolBlock(BlockHandle h);
BlockHandle readLink(BlockHandle h, size_t at);
void writeLink(BlockHandle h, size_t at, BlockHandle value);

// Whether `h` is on the free list.
bool blockIsFree(BlockHandle h);
// Takes the free block `h` off the free list, wherever it stands in it.
void takeFreeBlock(BlockHandle h);
// Links were written below the line operations: nothing remembered of line
// positions holds any longer.
void forgetLinePositions();
// The lines have changed (lineStoreChanges()).
void countChange();

// The history's side of each mutation, called just before it changes
// anything (history.cpp). While no step is open a mutation cannot be
// undone, and the history is dropped, so that it never replays over
// changes it did not see.
void historyBeforeStore(BlockHandle head);
void historyBeforeLink(BlockHandle line, BlockHandle fresh);
void historyBeforeRemove(BlockHandle previous, BlockHandle gone);
void historyBeforeRelink(BlockHandle line);
