// Steps of the history as a user thinks of them, and the undo and redo
// keys. The main loop brackets every key with beginKeyStep() and
// endKeyStep(); keys of one kind in a row (typed characters on one line,
// Backspace, Del, a paste) make one step, every other change a step of its
// own. Each step keeps the editing position, the markers and the mode from
// before and after it.
#pragma once

#include <cstdint>

enum class StepKind : uint8_t {
    Typing,     // a character typed on a line
    Backspace,
    Delete,     // Del
    Paste,      // a key of pasted text
    Other,      // any other key; never joins a step
};

void beginKeyStep(StepKind kind);
void endKeyStep();
// The keys so far are done with: the next key's step goes on with none of
// theirs. A new paste right after another is a change of its own.
void endStepRun();
// Alt-Backspace: the newest step undone, and the position, markers and mode
// as they were before it.
void undoLastStep();
// Alt-Shift-Backspace: the step undone last made again, and the position,
// markers and mode as they were after it.
void redoNextStep();
