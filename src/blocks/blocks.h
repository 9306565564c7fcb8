// The marked block of whole lines and the Shift-Ctrl line commands.
//
// The marked block is the lines k with blockBegin <= k < blockEnd of the
// editor state; it is empty when blockEnd <= blockBegin. Both markers stay
// within 1 … lineCount, so the last line and the sentinels are never marked.
// They are line numbers: they stay with positions, and only the insertion and
// removal rules (markersForInsertedLine/RemovedLine) and the commands here
// move them.
#pragma once

#include <cstdint>

// Every key read with Ctrl and a Shift held comes here by its scan code;
// keys that are not one of the nine commands do nothing. A command that
// cannot act returns without a change and without repainting.
void runBlockCommand(uint8_t scan);

// Removes line lineNumber and repaints the status line and the window; does
// nothing (and repaints nothing) on the last line. Moves no marker.
void deleteLineAtCursor();

// Takes the marked block's lines out of the chain and links them, in order,
// directly above the current line. Needs a non-empty block and the current
// line outside it and not directly below it. Rewrites three links; moves no
// text, no marker and no cursor.
void relinkBlockAtCursor();
