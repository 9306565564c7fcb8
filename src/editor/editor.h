// The editor's spine: the editing position, the text window, the fixed rows
// and the ERROR banner, cursor movement and text entry.
#pragma once

#include <cstdint>

#include "console/console.h"

struct EditorState {
    uint16_t lineNumber;    // current line, 1 … lineCount
    uint16_t column;        // cursor column in the line, 1 … 256
    uint16_t lineCount;     // at least 1
    uint8_t windowRow;      // window row of the current line, 1 … 21
    uint8_t screenColumn;   // 1 … 80
    uint16_t firstColumn;   // line column shown in screen column 0
    bool insertMode;
    uint16_t blockBegin;    // first line of the marked block
    uint16_t blockEnd;      // line after its last line

    friend bool operator==(const EditorState&, const EditorState&) = default;
};

extern EditorState editor;

inline constexpr int WINDOW_ROWS = 21;
inline constexpr unsigned MAX_COLUMN = 256;

// What a document's file is made of. Judged once, when the file is read;
// every write of the document (Save, Write to, the recovery file,
// snapshots) gives the lines back in it, and text entry asks it which
// characters the document can hold.
enum class TextEncoding : uint8_t {
    Cp437,  // each byte is one character, as it is
    Utf8,   // ASCII as itself, the upper half of code page 437 as its glyph's UTF-8
};
struct DocumentFormat {
    TextEncoding encoding;
    bool lfLineEnds;  // lines end in LF alone, not CR LF

    friend bool operator==(const DocumentFormat&, const DocumentFormat&) = default;
};

// How this run reads text files, set once at start from the command line
// (--utf8, --unix; the Load dialog reads by it too): its encoding, and
// whether every LF ends a line (else only an LF after a CR does). It is
// also the format of a document no file gave (start-up, New).
extern DocumentFormat runFormat;
// The document's own format: runFormat after newDocument(); for a document
// read from a file, the run's encoding and the line end the file had, judged
// by its first.
extern DocumentFormat documentFormat;

// Whether the document can hold the character `ch` typed or pasted, that
// is, write it to its file and read it back as itself.
bool documentHolds(uint8_t ch);

void refreshText();
void paintWindow(unsigned top, unsigned first);
void placeCursor();
// Empties the document, gives it runFormat and marks it unmodified
// (File -> New, and before a file is read).
void newDocument();

// Whether the document may differ from what it was at start-up, after the
// last successful save or load, or after New: any change to its lines
// counts, whichever command made it. A hang-up writes a recovery file, and
// the idle snapshot is taken, only while this holds.
bool documentModified();
// The document and its file agree again (start-up, a successful save or
// load, New).
void markDocumentUnmodified();
// The document differs from its file although no command has changed it
// (text recovered from a kept copy): modified until the next save, load or
// New.
void markDocumentModified();
// After an undo or redo: the document agrees with its file again when the
// history is back where it was when they last agreed (and no kept copy was
// opened since). A save keeps the history, so undo and redo can pass that
// state either way.
void markUnmodifiedIfSaved();

// Fixed rows and the banner.
void drawFrame();
void setModeIndicator(bool on);
void drawStatus();
// Shows the ERROR banner until a key is pressed; pasted keys that arrive
// meanwhile are dropped, so that one failure in a paste shows one banner and
// the rest of the paste is not typed after it.
void showError();

// Cursor movement.
void cursorUp();
void cursorDown();
void cursorLeft();
void cursorRight();
void cursorHome();
void cursorEnd();
void pageUp();
void pageDown();
void documentTop();     // Ctrl-PgUp
void documentBottom();  // Ctrl-PgDn

// Text entry and line editing.
void typeCharacter(uint8_t ch);  // every non-extended key
// A key of pasted text, inserted whatever the mode (which stays as it was).
// A run of pasted keys keeps its text and line breaks exactly: the line is
// split once at the cursor, a pasted line longer than a line may be goes on
// on the next line, and the text that followed the cursor comes after the
// last pasted character, on a line of its own only when it does not fit
// there.
void pasteCharacter(uint8_t ch);
// The paste in progress is over: the next pasted key starts a new one. The
// main loop calls it for every key that is not pasted.
void endPaste();
void deleteKey();
void toggleInsert();
// Inserts an empty line at the cursor's line; false when the pool is full
// (the ERROR banner has then been shown and nothing changed).
bool insertLineAtCursor();
// Appends the next line to the located, loaded current line; what does not
// fit into one line stays as the next line.
void joinNextLine();

// Marker rules for a line inserted or removed at line k.
void markersForInsertedLine(unsigned k);
void markersForRemovedLine(unsigned k);
