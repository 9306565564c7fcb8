// The editing position and the text window.
#include <array>
#include <cstring>

#include "editor/editor.h"
#include "store/line_store.h"

EditorState editor;
DocumentFormat runFormat;
DocumentFormat documentFormat;

namespace {

// The store's change count when the document last agreed with its file,
// and where the history was then.
uint64_t unmodifiedAt = 0;
uint64_t unmodifiedPosition = 0;
bool modifiedUnchanged = false;  // markDocumentModified() since the last agreement

constexpr int WINDOW_TOP_ROW = 2;
constexpr int WINDOW_BOTTOM_ROW = WINDOW_TOP_ROW + WINDOW_ROWS - 1;
constexpr uint8_t BLANK = ' ';

bool marked(unsigned line) { return editor.blockBegin <= line && line < editor.blockEnd; }

// Paints the WorkingLine on `row`, showing line columns from `first`.
void paintRow(int row, unsigned first, uint8_t attr) {
    std::array<uint8_t, SCREEN_COLS> cells;
    cells.fill(BLANK);
    unsigned length = workingLine.length;
    if (first == 0) first = 1;  // columns count from 1
    if (length >= first) {
        unsigned shown = length - first + 1;
        if (shown > SCREEN_COLS) shown = SCREEN_COLS;
        std::memcpy(cells.data(), workingLine.text + (first - 1), shown);
    }
    writeRun(row, 0, textOf(cells), attr);
}

}  // namespace

void refreshText() {
    paintWindow(editor.lineNumber - editor.windowRow + 1u, editor.firstColumn);
    drawFrame();
}

// The first row is located once and the rest follow the next-line links:
// the same rows, and the same located position and WorkingLine at the end,
// as locating every row from the top, at a cost that does not grow with the
// document.
void paintWindow(unsigned top, unsigned first) {
    unsigned bottom = editor.lineCount + 1u;  // the bottom sentinel's number
    int rows = top > bottom ? 0 : static_cast<int>(bottom - top + 1);
    if (rows > WINDOW_ROWS) rows = WINDOW_ROWS;
    for (int i = 0; i < rows; ++i) {
        unsigned line = top + static_cast<unsigned>(i);
        if (i == 0) {
            locateLine(line);
        } else {
            stepToNextLine();
        }
        loadWorkingLine();
        paintRow(WINDOW_TOP_ROW + i, first, marked(line) ? ATTR_INVERSE : ATTR_TEXT);
    }
    if (rows < WINDOW_ROWS) clearArea(WINDOW_TOP_ROW + rows, 0, WINDOW_BOTTOM_ROW, SCREEN_COLS - 1, ATTR_TEXT);
}

void placeCursor() { setCursor(editor.windowRow + 1, editor.screenColumn - 1); }

void newDocument() {
    clearDocument();
    documentFormat = runFormat;
    editor.lineCount = 1;
    editor.column = 1;
    editor.lineNumber = 1;
    editor.screenColumn = 1;
    editor.windowRow = 2;
    placeCursor();
    editor.firstColumn = 1;
    editor.blockBegin = editor.blockEnd = 1;
    drawStatus();
    markDocumentUnmodified();
}

bool documentModified() { return modifiedUnchanged || lineStoreChanges() != unmodifiedAt; }
void markDocumentUnmodified() {
    unmodifiedAt = lineStoreChanges();
    unmodifiedPosition = historyPosition();
    modifiedUnchanged = false;
}
void markDocumentModified() { modifiedUnchanged = true; }

void markUnmodifiedIfSaved() {
    if (historyPosition() == unmodifiedPosition) unmodifiedAt = lineStoreChanges();
}

// A Ctrl-Z is dropped wherever it stands when a file is read. A code page 437
// document types it all the same, as DOS editors did; a UTF-8 document
// promises to give back what it shows, so there it does nothing. An LF typed
// into a line (Ctrl-J, Ctrl-Enter) comes back as a line end wherever the run
// reads LF as one (whatever the document's own line ends), and in a CR LF
// reading where it follows a line end, which an edit can bring about at any
// time: only a code page 437 document read with CR LF takes it.
bool documentHolds(uint8_t ch) {
    if (ch == 0x0A) return !runFormat.lfLineEnds && documentFormat.encoding == TextEncoding::Cp437;
    return documentFormat.encoding == TextEncoding::Cp437 || ch != 0x1A;
}
