// The Write-to prompt and the one-line input field it holds.
#include <cstring>

#include "console/console.h"
#include "console/cp437.h"
#include "files/files.h"

FieldText writeToName;

namespace {

constexpr int BOX_ROW = 5;
constexpr int BOX_COLUMN = 5;
constexpr int BOX_WIDTH = 33;
constexpr int FIELD_ROW = 6;
constexpr int FIELD_COLUMN = 7;

constexpr auto WRITE_TO_CHARS = cp437Rows<
    "┌────────── Write to ───────────╖",
    "│                               ║",
    "╘═══════════════════════════════╝">();
static_assert(WRITE_TO_CHARS.size() == 3 * BOX_WIDTH);
// A full field and the blank after it stay inside the frame.
static_assert(FIELD_COLUMN + static_cast<int>(FIELD_MAX) < BOX_COLUMN + BOX_WIDTH - 1);
constexpr BoxImage WRITE_TO_BOX{BOX_WIDTH, 3, ATTR_WRITE_TO_BOX, WRITE_TO_CHARS.data()};

constexpr uint8_t KEY_BACKSPACE = 0x08;
constexpr uint8_t KEY_ENTER = 0x0D;
constexpr uint8_t KEY_ESC = 0x1B;

void showField(const FieldText& text, int fieldRow, int fieldColumn) {
    static constexpr uint8_t BLANK[] = {' '};
    setCursor(fieldRow, fieldColumn + text.length);
    writeChars(fieldRow, fieldColumn, {text.text, text.length});
    writeChars(fieldRow, fieldColumn + text.length, textOf(BLANK));
}

}  // namespace

bool editField(FieldText& text, int fieldRow, int fieldColumn) {
    if (text.length > FIELD_MAX) text.length = FIELD_MAX;
    for (;;) {
        showField(text, fieldRow, fieldColumn);
        text.text[text.length] = 0;
        KeyEvent key = readKey();
        if (isCursorOrFunctionKey(key)) continue;
        // Pasted text only ever types: a line break or tab in it neither
        // ends the field nor becomes part of the name.
        if (key.pasted) {
            if (key.ch >= ' ' && text.length < FIELD_MAX) text.text[text.length++] = key.ch;
            continue;
        }
        switch (key.ch) {
            case KEY_BACKSPACE:
                if (text.length > 0) --text.length;
                break;
            case KEY_ENTER:
                return true;
            case KEY_ESC:
                return false;
            default:
                if (text.length < FIELD_MAX) text.text[text.length++] = key.ch;
                break;
        }
    }
}

void runWriteToPrompt() {
    paintBox(WRITE_TO_BOX, BOX_ROW, BOX_COLUMN);
    if (!editField(writeToName, FIELD_ROW, FIELD_COLUMN)) return;
    PathText typed{};
    typed.length = writeToName.length;
    std::memcpy(typed.text, writeToName.text, writeToName.length);
    typed.text[typed.length] = 0;
    // The name is resolved once, now, and the file it names is the one every
    // later Save writes. A name that resolves to nothing is handed on as it
    // is, for createFile() to refuse.
    static char target[HOST_PATH_SIZE];  // 4 KB: kept off the stack
    bool resolved = hostPathOf(reinterpret_cast<const char*>(typed.text), target);
    // A failed save has shown the ERROR banner; the old path and file stay.
    if (!(resolved ? saveDocumentAt(target) : saveDocument(typed))) return;
    pathText = typed;
    if (resolved)
        std::memcpy(pathAnchor, target, std::strlen(target) + 1);
    else
        pathAnchor[0] = 0;
    drawNameLine();
    prepareCrashCopy();
}
