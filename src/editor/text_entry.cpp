// Not built yet: text entry and line editing.
#include "editor/editor.h"
void typeCharacter(uint8_t) {}
void deleteKey() {}
void toggleInsert() {}
bool insertLineAtCursor() { return false; }
void joinNextLine() {}
void markersForInsertedLine(unsigned) {}
void markersForRemovedLine(unsigned) {}
