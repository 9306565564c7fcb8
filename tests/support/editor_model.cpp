/*
 * Plays keys on an EditorModel and reports the first point where the running editor disagrees with
 * it. modelKey() hands a key to the paste rules, the block commands, or a cursor or editing
 * function, which change the model's lines, position and block markers in place.
 * differenceFromEditor() then checks the editor's line store, document, position and screen
 * against the model, in that order. A test starts with setDocument(), which gives both sides the
 * same text, and must feed every key to both before it compares them.
 */
#include "tests/support/editor_model.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "editor/editor.h"
#include "store/line_store.h"

namespace {

constexpr unsigned LONGEST = 255;
// One past LONGEST, so that the cursor can stand behind the last character of a full line.
constexpr unsigned LAST_CURSOR_COLUMN = 256;
constexpr unsigned ROWS = 21;
// One less than ROWS, so a page move that keeps the window row leaves one line of the old view on
// the screen.
constexpr unsigned PAGE = 20;

const std::string TOP_TEXT = "===== Top of File ======";
const std::string BOTTOM_TEXT = "==== Bottom of File ====";

// --- cursor keys -----------------------------------------------------------

void up(EditorModel& m) {
    if (m.lineNumber == 1) {
        m.windowRow = 2;
        return;
    }
    m.lineNumber -= 1;
    if (m.windowRow > 1) m.windowRow -= 1;
}

void down(EditorModel& m) {
    if (m.lineNumber == m.lineCount()) {
        // With the last line in row 20, the bottom sentinel shows in row 21. A document of fewer
        // than 20 lines keeps its row.
        if (m.lineCount() >= 20) m.windowRow = 20;
        return;
    }
    m.lineNumber += 1;
    if (m.windowRow < ROWS) m.windowRow += 1;
}

// Either the view or the screen column moves, never both, which keeps screenColumn + firstColumn
// equal to column + 1. At screen column 1 the view has to move instead of the cursor.
void left(EditorModel& m) {
    if (m.column == 1) return;
    m.column -= 1;
    if (m.screenColumn == 1)
        m.firstColumn -= 1;
    else
        m.screenColumn -= 1;
}

void right(EditorModel& m) {
    if (m.column == LAST_CURSOR_COLUMN) return;
    m.column += 1;
    if (m.screenColumn == 80)
        m.firstColumn += 1;
    else
        m.screenColumn += 1;
}

void home(EditorModel& m) {
    m.column = 1;
    m.screenColumn = 1;
    m.firstColumn = 1;
}

// Puts the cursor just behind the text. A line of 79 characters or more gets screen column 80:
// with 100 characters the column is 101 and the view starts at 22, and 80 + 22 is again 101 + 1.
void end(EditorModel& m) {
    const unsigned n = static_cast<unsigned>(m.line(m.lineNumber).size());
    m.column = n + 1;
    if (n <= 78) {
        m.screenColumn = n + 1;
        m.firstColumn = 1;
    } else {
        m.screenColumn = 80;
        m.firstColumn = n - 78;
    }
}

void pageUp(EditorModel& m) {
    const long d = long(m.lineNumber) - long(m.windowRow);
    if (d > long(PAGE)) {
        m.lineNumber -= PAGE;
    } else if (m.lineNumber > PAGE) {
        m.windowRow = m.lineNumber - PAGE;
        m.lineNumber -= PAGE;
    } else {
        m.lineNumber = 1;
        m.windowRow = 2;
    }
}

void pageDown(EditorModel& m) {
    if (m.lineCount() - m.lineNumber <= PAGE) {
        m.lineNumber = m.lineCount();
        m.windowRow = 1;
    } else {
        m.lineNumber += PAGE;
    }
}

void top(EditorModel& m) {
    m.lineNumber = 1;
    m.windowRow = 2;
}

void bottom(EditorModel& m) {
    m.lineNumber = m.lineCount();
    m.windowRow = std::min(m.lineCount(), 20u);
}

// --- editing keys ------------------------------------------------------------

void nextRow(EditorModel& m) { m.windowRow = std::min(m.windowRow + 1, ROWS); }

void backspace(EditorModel& m) {
    if (m.column == 1) return;
    std::string& s = m.line(m.lineNumber);
    const unsigned p = m.column - 1;  // the character left of the cursor
    // Beyond the end of the text there is nothing to erase and only the cursor moves: on "abc" at
    // column 5, p is 4 and the line stays as it is.
    if (s.size() >= p) s.erase(p - 1, 1);
    left(m);
}

void enter(EditorModel& m) {
    m.screenColumn = 1;
    m.firstColumn = 1;
    // In overwrite mode Enter changes no text. It goes to the start of the next line, or of the
    // same line when that is the last.
    if (!m.insertMode) {
        if (m.lineNumber == m.lineCount()) {
            home(m);
            return;
        }
        m.column = 1;
        m.lineNumber += 1;
        nextRow(m);
        return;
    }
    const unsigned p = m.column - 1;
    const unsigned L = m.lineNumber;
    std::string& s = m.line(L);
    // The tail is copied and the line cut before the insertion, since inserting into the vector
    // can invalidate s. "abcdef" at column 4 splits into "abc" and "def"; a cursor behind the text
    // gives an empty new line.
    std::string tail = s.size() > p ? s.substr(p) : std::string();
    if (s.size() > p) s.resize(p);
    // Either way a line appears below line L and the rule sees it at L + 1.
    m.lines.insert(m.lines.begin() + L, tail);
    modelLineInserted(m, L + 1);
    m.lineNumber = L + 1;
    m.column = 1;
    nextRow(m);
}

void typeChar(EditorModel& m, uint8_t ch) {
    if (m.column == LAST_CURSOR_COLUMN) return;
    std::string& s = m.line(m.lineNumber);
    const size_t at = m.column - 1;  // index of the cursor's character
    if (at >= s.size()) {
        // Fills the gap up to the cursor with spaces: "ab" at column 5 becomes "ab", two spaces
        // and the character. The column check above limits the result to 255 characters.
        s.resize(at, ' ');
        s.push_back(char(ch));
    } else if (m.insertMode) {
        // A full line refuses an insertion and the cursor stays, though overwriting within it
        // still works.
        if (s.size() == LONGEST) return;
        s.insert(s.begin() + long(at), char(ch));
    } else {
        s[at] = char(ch);
    }
    m.column += 1;
    if (m.screenColumn == 80)
        m.firstColumn += 1;
    else
        m.screenColumn += 1;
}

// A join takes what fits into one line and leaves the rest as the next
// line; when nothing fits it does nothing.
void del(EditorModel& m) {
    std::string& s = m.line(m.lineNumber);
    const size_t at = m.column - 1;
    if (at < s.size()) {
        s.erase(at, 1);
        return;
    }
    // Joining never takes the last line of the document.
    if (m.lineNumber + 1 >= m.lineCount()) return;
    std::string& next = m.line(m.lineNumber + 1);
    // An empty next line just goes away, without padding the cursor's line with spaces up to the
    // cursor.
    if (next.empty()) {
        m.lines.erase(m.lines.begin() + m.lineNumber);
        // The rule is given the cursor's line, so a block that began on the line below it now
        // begins on the cursor's line.
        modelLineRemoved(m, m.lineNumber);
        return;
    }
    // The joined text starts at the cursor, or at the end of the line if they coincide. With 250
    // characters and the cursor at column 251 there is room for 5, so a next line of 10 gives up 5
    // and keeps 5.
    const size_t room = LONGEST - std::max(s.size(), at);
    if (room == 0) return;
    s.resize(std::max(s.size(), at), ' ');
    s += next.substr(0, room);
    if (next.size() > room) {
        next.erase(0, room);
        return;
    }
    m.lines.erase(m.lines.begin() + m.lineNumber);
    modelLineRemoved(m, m.lineNumber);
}

// What a paste gives, worked out whole from the text pasted so far rather
// than key by key: the part of the line before the cursor, the pasted lines
// (one over 255 characters going on on the next line, the first line's
// share ending where the cursor would pass column 255), and the tail after
// the last pasted character, or on a line of its own when it does not fit.
// Returns the lines, and the cursor's line (index) and column in them.
struct PasteResult {
    std::vector<std::string> lines;
    // Counts from 0 within lines; pasteKey() adds the paste's first line to get the document's
    // line number.
    unsigned cursorIndex;
    unsigned column;
};

PasteResult pasteResult(const EditorModel::Paste& p) {
    // Starts with one empty part, and each break opens another, so text ending in a break has an
    // empty last part for the cursor to stand on.
    std::vector<std::string> parts(1);
    for (char c : p.text) {
        if (c == '\n')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    PasteResult r{{p.head}, 0, p.startColumn};
    // From column 250 the first line takes 6 more characters, in columns 250 to 255; from column
    // 256 it takes none and the text starts on the next line.
    const size_t firstRoom = LAST_CURSOR_COLUMN - p.startColumn;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string rest = parts[i];
        if (i == 0) {
            if (!rest.empty() && firstRoom > 0) {
                // The head is never longer than startColumn - 1, so this only pads. It is skipped
                // when the first part is empty, so a break pasted behind the text adds no spaces.
                r.lines[0].resize(p.startColumn - 1, ' ');
                r.lines[0] += rest.substr(0, firstRoom);
                r.column = unsigned(r.lines[0].size()) + 1;
                rest.erase(0, std::min(rest.size(), firstRoom));
            }
        } else {
            // An empty part still makes a line here, which is how blank pasted lines survive.
            r.lines.emplace_back(rest.substr(0, LONGEST));
            r.column = unsigned(r.lines.back().size()) + 1;
            rest.erase(0, std::min<size_t>(rest.size(), LONGEST));
        }
        // Spreads what is left over lines of 255: a later part of 600 characters takes lines of
        // 255, 255 and 90. A part that exactly fills a line adds no empty one after it.
        for (; !rest.empty(); rest.erase(0, std::min<size_t>(rest.size(), LONGEST))) {
            r.lines.emplace_back(rest.substr(0, LONGEST));
            r.column = unsigned(r.lines.back().size()) + 1;
        }
    }
    // Fixed before the tail is placed, so the cursor stays behind the last pasted character even
    // when the tail moves to the line below.
    r.cursorIndex = unsigned(r.lines.size()) - 1;
    if (r.lines.back().size() + p.tail.size() <= LONGEST)
        r.lines.back() += p.tail;
    else
        r.lines.push_back(p.tail);
    return r;
}

void pasteKey(EditorModel& m, uint8_t ch) {
    if (ch == 0x08 || ch == 0x1B) return;  // a paste holds text and line breaks only
    EditorModel::Paste& p = m.paste;
    // The first pasted key records where the paste began and splits the line there. Later keys
    // must not do this again, because the line by then holds pasted text as well.
    if (!p.active) {
        const std::string& s = m.line(m.lineNumber);
        const size_t at = m.column - 1;
        p = {true, m.lineNumber, m.column, s.substr(0, std::min(at, s.size())), at < s.size() ? s.substr(at) : "",
             "", 1};
    }
    p.text.push_back(ch == 0x0D ? '\n' : char(ch));
    const PasteResult r = pasteResult(p);
    const auto first = m.lines.begin() + (p.firstLine - 1);
    // Takes out the lines the previous result filled and puts in the new result. The position is
    // worked out again for the insertion because the erasure invalidates first.
    m.lines.erase(first, first + p.lines);
    m.lines.insert(m.lines.begin() + (p.firstLine - 1), r.lines.begin(), r.lines.end());
    // A line the paste adds is one below the cursor's line, as Enter adds it.
    if (r.lines.size() > p.lines) modelLineInserted(m, m.lineNumber + 1);
    p.lines = unsigned(r.lines.size());
    const unsigned line = p.firstLine + r.cursorIndex;
    // The cursor enters a new line at column 1 after a break, or at column 2 when a character ran
    // over from a full line, so the view starts at column 1 again.
    if (line != m.lineNumber) {
        m.lineNumber = line;
        nextRow(m);
        m.column = r.column;
        m.screenColumn = r.column;
        m.firstColumn = 1;
    } else {
        // One character further along the line, the view following it; a
        // whole result that says otherwise shows as a column the editor
        // cannot match.
        right(m);
        m.column = r.column;
    }
}

void character(EditorModel& m, uint8_t ch) {
    switch (ch) {
    case 0x08: backspace(m); break;
    case 0x0D: enter(m); break;
    case 0x1B: break;
    default: typeChar(m, ch); break;
    }
}

void extendedKey(EditorModel& m, uint8_t scan) {
    switch (scan) {
    case SCAN_UP: up(m); break;
    case SCAN_DOWN: down(m); break;
    case SCAN_LEFT: left(m); break;
    case SCAN_RIGHT: right(m); break;
    case SCAN_HOME: home(m); break;
    case SCAN_END: end(m); break;
    case SCAN_PGUP: pageUp(m); break;
    case SCAN_PGDN: pageDown(m); break;
    case SCAN_CTRL_PGUP: top(m); break;
    case SCAN_CTRL_PGDN: bottom(m); break;
    case SCAN_INS: m.insertMode = !m.insertMode; break;
    case SCAN_DEL: del(m); break;
    default: break;
    }
}

// --- comparison --------------------------------------------------------------

std::string lineOf(const EditorModel& m, long n) {
    if (n == 0) return TOP_TEXT;
    if (n == long(m.lineCount()) + 1) return BOTTOM_TEXT;
    if (n < 0 || n > long(m.lineCount()) + 1) return std::string();
    return m.line(unsigned(n));
}

std::string printable(const std::string& s) {
    std::string out;
    // The unsigned type keeps bytes from 0x80 up positive, so 0xCD prints as \xCD and not with
    // sign-extended digits.
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(char(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// Left-aligned and padded with spaces to the field's width, as in 12 followed by three spaces for
// width 5.
std::string numberField(unsigned value, unsigned width) {
    std::string s = std::to_string(value);
    s.resize(width, ' ');
    return s;
}

std::string compareDocument(const EditorModel& m) {
    const std::vector<std::string> actual = documentLines();
    // Comparing the counts first also keeps the loop below from indexing past the end of the
    // model's lines.
    if (actual.size() != m.lines.size()) {
        return "line count: editor " + std::to_string(actual.size()) + ", model " + std::to_string(m.lines.size());
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != m.lines[i]) {
            return "line " + std::to_string(i + 1) + ": editor \"" + printable(actual[i]) + "\", model \"" +
                   printable(m.lines[i]) + "\"";
        }
    }
    return "";
}

std::string comparePosition(const EditorModel& m) {
    std::ostringstream out;
    auto field = [&](const char* name, unsigned actual, unsigned expected) {
        // Keeps only the first mismatch, so the order of the calls below decides which field is
        // reported.
        if (actual != expected && out.str().empty()) out << name << ": editor " << actual << ", model " << expected;
    };
    field("lineCount", editor.lineCount, m.lineCount());
    field("lineNumber", editor.lineNumber, m.lineNumber);
    field("column", editor.column, m.column);
    field("windowRow", editor.windowRow, m.windowRow);
    field("screenColumn", editor.screenColumn, m.screenColumn);
    field("firstColumn", editor.firstColumn, m.firstColumn);
    field("insertMode", editor.insertMode, m.insertMode);
    field("blockBegin", editor.blockBegin, m.blockBegin);
    field("blockEnd", editor.blockEnd, m.blockEnd);
    if (!out.str().empty()) return out.str();
    // By now the editor and the model agree, so this catches a position that both have wrong.
    if (editor.screenColumn + editor.firstColumn != editor.column + 1u || editor.screenColumn < 1 ||
        editor.screenColumn > 80 || editor.column < 1 || editor.column > 256) {
        return "position out of its ranges";
    }
    return "";
}

std::string compareScreen(const EditorModel& m) {
    for (int r = 1; r <= int(ROWS); ++r) {
        const std::string expected = modelWindowText(m, r);
        std::string actual;
        // Window row r is screen row r + 1, because screen rows count from 0 and two of them lie
        // above the window.
        for (int c = 0; c < SCREEN_COLS; ++c) actual.push_back(char(screen.cells[r + 1][c].ch));
        if (actual != expected) {
            return "window row " + std::to_string(r) + ": screen \"" + printable(actual) + "\", model \"" +
                   printable(expected) + "\"";
        }
        const uint8_t attr = modelWindowAttribute(m, r);
        for (int c = 0; c < SCREEN_COLS; ++c) {
            if (screen.cells[r + 1][c].attr != attr) {
                return "window row " + std::to_string(r) + " column " + std::to_string(c) + ": attribute " +
                       std::to_string(screen.cells[r + 1][c].attr) + ", model " + std::to_string(attr);
            }
        }
    }
    if (screen.cursorRow != m.windowRow + 1 || screen.cursorColumn != m.screenColumn - 1) {
        return "cursor at " + std::to_string(screen.cursorRow) + "," + std::to_string(screen.cursorColumn) +
               ", model " + std::to_string(m.windowRow + 1) + "," + std::to_string(m.screenColumn - 1);
    }
    std::string status;
    for (int c = 0; c < SCREEN_COLS; ++c) status.push_back(char(screen.cells[23][c].ch));
    // The numbers sit at columns 53, 66 and 76 of the status row; only these fields are compared,
    // not the wording around them.
    const std::string numbers = status.substr(53, 5) + status.substr(66, 5) + status.substr(76, 3);
    const std::string expected = numberField(m.lineCount(), 5) + numberField(m.lineNumber, 5) + numberField(m.column, 3);
    if (numbers != expected) return "status numbers \"" + numbers + "\", model \"" + expected + "\"";
    std::string mode;
    for (int c = 74; c < 80; ++c) mode.push_back(char(screen.cells[1][c].ch));
    const std::string expectedMode = m.insertMode ? "Insert" : std::string(6, '\xCD');
    if (mode != expectedMode) return "mode indicator \"" + printable(mode) + "\"";
    return "";
}

}  // namespace

// The block runs from blockBegin up to but not including blockEnd. For a block from 3 to 5, a line
// inserted at 2 shifts it to 4 and 6, one at 3 or 4 stretches it to 3 and 6, and one at 5 leaves
// it alone.
void modelLineInserted(EditorModel& m, unsigned k) {
    if (k < m.blockBegin) {
        m.blockBegin += 1;
        m.blockEnd += 1;
    } else if (k < m.blockEnd) {
        m.blockEnd += 1;
    }
}

void modelLineRemoved(EditorModel& m, unsigned k) {
    if (k < m.blockBegin) {
        m.blockBegin -= 1;
        if (m.blockEnd > 1) m.blockEnd -= 1;  // markers never leave the document
    } else if (k < m.blockEnd) {
        m.blockEnd -= 1;
    }
}

void modelKey(EditorModel& model, KeyEvent key, ShiftState shift) {
    if (key.pasted) {
        if (key.ch != 0x00 && key.ch != 0xE0) pasteKey(model, key.ch);
        return;
    }
    // Any key that was not pasted ends the paste, so the next pasted key records a new starting
    // point.
    model.paste.active = false;
    // Of these three bits, 4 is Ctrl and 1 and 2 are the Shift keys. Ctrl with either Shift gives
    // 5 to 7, while Ctrl alone gives 4 and falls through to the ordinary keys.
    if ((shift & 0x07) > 4) {
        modelBlockCommand(model, key.scan);
    } else if (key.ch == 0x00 || key.ch == 0xE0) {
        extendedKey(model, key.scan);
    } else {
        character(model, key.ch);
    }
}

std::string modelWindowText(const EditorModel& m, int r) {
    const long n = long(m.lineNumber) - long(m.windowRow) + r;
    std::string text = lineOf(m, n);
    // The size check keeps substr() from throwing when the view starts beyond the end of the text;
    // such a row is blank.
    std::string shown = text.size() >= m.firstColumn ? text.substr(m.firstColumn - 1, 80) : std::string();
    shown.resize(80, ' ');
    return shown;
}

uint8_t modelWindowAttribute(const EditorModel& m, int r) {
    const long n = long(m.lineNumber) - long(m.windowRow) + r;
    // An empty block, or one whose end lies above its beginning, highlights no line.
    return n >= long(m.blockBegin) && n < long(m.blockEnd) ? ATTR_INVERSE : ATTR_TEXT;
}

std::string differenceFromEditor(const EditorModel& model) {
    // The store is checked first because the document comparison reads its lines through it.
    if (const char* broken = checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd)) {
        return std::string("line store: ") + broken;
    }
    std::string d = compareDocument(model);
    if (d.empty()) d = comparePosition(model);
    if (d.empty()) d = compareScreen(model);
    return d;
}

EditorModel setDocument(const std::vector<std::string>& lines) {
    newDocument();
    locateLine(1);
    BlockHandle previous = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first string goes into the line located above; each later one needs a new line
        // linked behind the previous one and made current before it is stored.
        if (i > 0) {
            linePosition.current = linkEmptyLine(previous);
        }
        previous = linePosition.current;
        workingLine.length = static_cast<uint8_t>(lines[i].size());
        std::memcpy(workingLine.text, lines[i].data(), lines[i].size());
        storeWorkingLine();
    }
    editor.lineCount = static_cast<uint16_t>(lines.size());
    drawStatus();
    refreshText();
    EditorModel m;
    // Only the text and insert mode are copied. The position and markers are the model's defaults,
    // which must match what newDocument() leaves in the editor.
    m.lines = lines;
    m.insertMode = editor.insertMode;
    return m;
}

std::string documentLine(unsigned n) {
    locateLine(n);
    loadWorkingLine();
    // Built from pointer and length, so a zero byte in the text does not end the string early.
    return {reinterpret_cast<const char*>(workingLine.text), workingLine.length};
}

std::vector<std::string> documentLines() {
    std::vector<std::string> out;
    locateLine(1);
    for (unsigned n = 1; n <= editor.lineCount; ++n) {
        // Each line passes through workingLine, so reading the document, and with it every
        // comparison, overwrites what was there.
        loadWorkingLine();
        out.emplace_back(reinterpret_cast<const char*>(workingLine.text), workingLine.length);
        stepToNextLine();
    }
    return out;
}
