// A small model of the editor for tests: the document as strings and the
// editing position as plain numbers, changed key by key by rules written
// afresh from how the editor is meant to behave, never by calling the
// editor. Random-key tests run the editor and the model side by side and
// compare them after every key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"

struct EditorModel {
    std::vector<std::string> lines{std::string()};  // lines[0] is line 1
    unsigned lineNumber = 1;
    unsigned column = 1;
    unsigned windowRow = 2;
    unsigned screenColumn = 1;
    unsigned firstColumn = 1;
    bool insertMode = false;
    unsigned blockBegin = 1;
    unsigned blockEnd = 1;

    // The paste in progress: where it began, the line's text on either side
    // of the cursor then, and the text pasted since. Any key that is not
    // pasted ends it.
    struct Paste {
        bool active = false;
        unsigned firstLine = 0;
        unsigned startColumn = 0;
        std::string head, tail, text;
        unsigned lines = 0;  // lines the paste's text and the tail take now
    } paste;

    unsigned lineCount() const { return static_cast<unsigned>(lines.size()); }
    std::string& line(unsigned n) { return lines[n - 1]; }
    const std::string& line(unsigned n) const { return lines[n - 1]; }
};

// One key as the main loop hands it on: pasted keys as text, Shift-Ctrl keys
// to modelBlockCommand(), extended keys by scan code, the rest as characters.
// Function keys that open dialogs are not modelled.
void modelKey(EditorModel& model, KeyEvent key, ShiftState shift);

// The Shift-Ctrl commands (in editor_model_blocks.cpp); keys that are no
// command change nothing.
void modelBlockCommand(EditorModel& model, uint8_t scan);

// The marker rules for a line inserted at, or removed at, line k.
void modelLineInserted(EditorModel& model, unsigned k);
void modelLineRemoved(EditorModel& model, unsigned k);

// What window row r (1 … 21) must show: 80 code page 437 bytes and the
// row's attribute.
std::string modelWindowText(const EditorModel& model, int r);
uint8_t modelWindowAttribute(const EditorModel& model, int r);

// Compares the running editor with the model: the document, every field of
// the position and the markers, the text window, the cursor, the status
// line's numbers, the mode indicator, and the line store's own invariants.
// Returns "" when all agree, otherwise what differs first.
std::string differenceFromEditor(const EditorModel& model);

// Replaces the editor's document with `lines` (at least one; none over 255
// characters), with the position as after start-up, and repaints. Returns
// the model of the same state (the insert mode is carried over).
EditorModel setDocument(const std::vector<std::string>& lines);

// The editor's document, line 1 first, read through the line store.
std::vector<std::string> documentLines();
// Line n (0 … lineCount + 1, the sentinels included) through the line store;
// leaves it located and in the WorkingLine.
std::string documentLine(unsigned n);
