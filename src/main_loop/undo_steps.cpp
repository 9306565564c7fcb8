// Steps of the history as a user thinks of them, and the undo and redo keys.
#include "main_loop/undo_steps.h"

#include <cstring>

#include "editor/editor.h"
#include "files/files.h"
#include "store/line_store.h"

namespace {

struct Positions {
    EditorState before;
    EditorState after;
};
static_assert(sizeof(Positions) <= sizeof(StepNote));

StepNote noteOf(const EditorState& before, const EditorState& after) {
    const Positions p{before, after};
    StepNote note{};
    std::memcpy(note.bytes, &p, sizeof p);
    return note;
}

Positions positionsOf(const StepNote& note) {
    Positions p;
    std::memcpy(&p, note.bytes, sizeof p);
    return p;
}

// The keys that may go on making the step the last key made. Typing stays
// on one line: only another key (or an undo) moves the cursor to another.
struct Run {
    StepKind kind;
    uint64_t serial;     // the step; 0: none to go on with
    EditorState before;  // the position before the run's first key
};
Run run{StepKind::Other, 0, {}};

StepKind openKind = StepKind::Other;
EditorState openedAt;

bool joinsRuns(StepKind kind) { return kind != StepKind::Other; }

bool goesOnWithRun(StepKind kind) { return joinsRuns(kind) && run.serial != 0 && run.kind == kind; }

// The markers alone changing (the block commands that set them) make a step
// as well: a block lost to Hide Block comes back.
bool markersMoved(const EditorState& a, const EditorState& b) {
    return a.blockBegin != b.blockBegin || a.blockEnd != b.blockEnd;
}

void showPosition(const EditorState& state) {
    editor = state;
    setModeIndicator(editor.insertMode);
    placeCursor();
    drawStatus();
    refreshText();
    markUnmodifiedIfSaved();
    // Back at the text on disk: the snapshot would hold only what was taken
    // back, and --recover would offer it as unsaved work.
    if (!documentModified()) removeSnapshot();
}

void moveInHistory(HistoryMove (*move)(StepNote&), bool toAfter) {
    run.serial = 0;
    StepNote note;
    switch (move(note)) {
    case HistoryMove::Nothing: return;
    case HistoryMove::NoRoom:
        showError();
        refreshText();
        return;
    case HistoryMove::Done: {
        const Positions p = positionsOf(note);
        showPosition(toAfter ? p.after : p.before);
        return;
    }
    }
}

}  // namespace

void beginKeyStep(StepKind kind) {
    if (goesOnWithRun(kind) && reopenStep(run.serial)) {
        openedAt = run.before;
    } else {
        openStep();
        openedAt = editor;
    }
    openKind = kind;
}

void endKeyStep() {
    const uint64_t serial = closeStep(noteOf(openedAt, editor), markersMoved(openedAt, editor));
    run = {openKind, serial, openedAt};
}

void endStepRun() { run.serial = 0; }

void undoLastStep() { moveInHistory(undoStep, false); }
void redoNextStep() { moveInHistory(redoStep, true); }
