// Not built yet: the line store.
#include "store/line_store.h"
WorkingLine workingLine;
LinePosition linePosition;
void resetLineStore() {}
BlockHandle topSentinel() { return 1; }
BlockHandle bottomSentinel() { return 2; }
BlockHandle allocateBlock() { return 0; }
void releaseBlock(BlockHandle) {}
unsigned blocksAvailable() { return 0; }
unsigned blocksNeededToStore() { return 0; }
void locateLine(unsigned) {}
void loadWorkingLine() {}
void storeWorkingLine() {}
BlockHandle linkEmptyLine(BlockHandle) { return 0; }
void removeLine() {}
void clearDocument() {}
BlockHandle nextLineLink(BlockHandle) { return 0; }
void setNextLineLink(BlockHandle, BlockHandle) {}
uint8_t* blockBytes(BlockHandle) { return nullptr; }
void setPoolLimitForTests(unsigned) {}
const char* checkLineStore(unsigned, unsigned, unsigned) { return "not built"; }
