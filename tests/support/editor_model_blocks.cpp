// The Shift-Ctrl line commands of the editor model, as whole-line operations
// on the vector of lines. The model's pool never runs out; tests that reach
// the end of the real pool check those refusals on their own.
#include <algorithm>
#include <vector>

#include "tests/support/editor_model.h"

namespace {

using Lines = std::vector<std::string>;

Lines takeLines(EditorModel& m, unsigned first, unsigned count) {
    const auto from = m.lines.begin() + (first - 1);
    Lines taken(from, from + count);
    m.lines.erase(from, from + count);
    return taken;
}

void putLines(EditorModel& m, unsigned at, const Lines& lines) {
    m.lines.insert(m.lines.begin() + (at - 1), lines.begin(), lines.end());
}

void markLines(EditorModel& m, unsigned first, unsigned count) {
    m.blockBegin = first;
    m.blockEnd = first + count;
}

void insertLine(EditorModel& m) {
    putLines(m, m.lineNumber, {std::string()});
    modelLineInserted(m, m.lineNumber);
}

// No marker ever goes above line 1, not even the end of an empty block whose
// beginning lies below the removed line.
void deleteLine(EditorModel& m) {
    if (m.lineNumber == m.lineCount()) return;
    takeLines(m, m.lineNumber, 1);
    modelLineRemoved(m, m.lineNumber);
    m.blockEnd = std::max(m.blockEnd, 1u);
}

// The block goes to just above the cursor's line, which keeps its text; the
// cursor ends on the block's first line.
void moveBlock(EditorModel& m) {
    const unsigned n = m.lineNumber, b = m.blockBegin, e = m.blockEnd;
    if (e <= b || (n >= b && n <= e)) return;
    const unsigned count = e - b;
    const Lines block = takeLines(m, b, count);
    const unsigned at = n > e ? n - count : n;
    putLines(m, at, block);
    markLines(m, at, count);
    m.lineNumber = at;
    if (n > e) m.windowRow = 2;
}

void copyBlock(EditorModel& m) {
    const unsigned n = m.lineNumber, b = m.blockBegin, e = m.blockEnd;
    if (e <= b || (n >= b && n < e)) return;
    const Lines block(m.lines.begin() + (b - 1), m.lines.begin() + (e - 1));
    putLines(m, n, block);
    markLines(m, n, e - b);
}

void deleteBlock(EditorModel& m) {
    const unsigned b = m.blockBegin, e = m.blockEnd;
    if (e <= b) return;
    takeLines(m, b, e - b);
    markLines(m, b, 0);
    m.lineNumber = b;
    m.windowRow = 2;
}

}  // namespace

void modelBlockCommand(EditorModel& m, uint8_t scan) {
    switch (scan) {
    case 0x31: insertLine(m); break;                  // N
    case 0x15: deleteLine(m); break;                  // Y
    case 0x30: m.blockBegin = m.lineNumber; break;    // B
    case 0x25: m.blockEnd = m.lineNumber; break;      // K
    case 0x23: m.blockEnd = m.blockBegin; break;      // H
    case 0x32: moveBlock(m); break;                   // M
    case 0x18: copyBlock(m); break;                   // O
    case 0x20: deleteBlock(m); break;                 // D
    default: break;                                   // P prints; nothing changes
    }
}
