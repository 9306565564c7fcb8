// The rows that never scroll (menu bar, separator, status line) and the
// ERROR banner, the one way a detected failure is reported.
#include <array>
#include <cstddef>

#include "console/cp437.h"
#include "editor/editor.h"

namespace {

// The badge names the version --version prints.
constexpr auto MENU_BAR = cp437<"    File     Edit     Utility     Block            ░▒▓ quire text editor " QUIRE_VERSION " ▓▒░">();
constexpr auto SEPARATOR_START =
    cp437<"═══════════════════════════════════╡ Editor ╞═══════════════════════════════════">();
constexpr auto INSERT_INDICATOR = cp437<"Insert">();
constexpr auto OVERWRITE_INDICATOR = cp437<"══════">();
constexpr auto STATUS_START =
    cp437<" F1-Help  F2-Save  F3-Load  F10-Menu         ║ Total       │ Line       Col     ">();
constexpr auto ERROR_BANNER =
    cp437<"██████▓▓▓▓▓▓▓▓▒▒▒▒▒▒▒▒▒▒░░░░░░░░░░░░ ERROR! ░░░░░░░░░░░░▒▒▒▒▒▒▒▒▒▒▓▓▓▓▓▓▓▓██████">();

static_assert(MENU_BAR.size() == SCREEN_COLS && SEPARATOR_START.size() == SCREEN_COLS);
static_assert(STATUS_START.size() == SCREEN_COLS && ERROR_BANNER.size() == SCREEN_COLS);

constexpr int TITLE_COLUMN = 37;
constexpr int TITLE_WIDTH = 6;
constexpr size_t INDICATOR_COLUMN = 74;
static_assert(INDICATOR_COLUMN + INSERT_INDICATOR.size() == SCREEN_COLS);
static_assert(INSERT_INDICATOR.size() == OVERWRITE_INDICATOR.size());

constexpr int STATUS_ROW = 23;
constexpr int ERROR_ROW = 10;

struct NumberField {
    size_t column;
    size_t width;
};
constexpr NumberField TOTAL_FIELD{53, 5};
constexpr NumberField LINE_FIELD{66, 5};
constexpr NumberField COL_FIELD{76, 3};

// The indicator lives in the text itself, so every drawFrame() shows the mode.
std::array<uint8_t, SCREEN_COLS> separatorText = SEPARATOR_START;
std::array<uint8_t, SCREEN_COLS> statusText = STATUS_START;

// Left-aligned decimal, blank-padded: digits enter at the field's first cell,
// least significant first, each pushing the earlier ones one place right.
void writeNumber(std::array<uint8_t, SCREEN_COLS>& text, NumberField field, unsigned value) {
    uint8_t* cells = text.data() + field.column;
    for (size_t i = 0; i < field.width; ++i) cells[i] = ' ';
    do {
        for (size_t i = field.width - 1; i > 0; --i) cells[i] = cells[i - 1];
        cells[0] = static_cast<uint8_t>('0' + value % 10);
        value /= 10;
    } while (value != 0);
}

}  // namespace

void drawFrame() {
    writeRun(0, 0, textOf(MENU_BAR), ATTR_TEXT);
    writeRun(1, 0, textOf(separatorText), ATTR_TEXT);
    setAttributes(1, TITLE_COLUMN, TITLE_WIDTH, ATTR_TITLE);
}

void setModeIndicator(bool on) {
    const auto& indicator = on ? INSERT_INDICATOR : OVERWRITE_INDICATOR;
    for (size_t i = 0; i < indicator.size(); ++i) separatorText[INDICATOR_COLUMN + i] = indicator[i];
}

void drawStatus() {
    writeNumber(statusText, COL_FIELD, editor.column);
    writeNumber(statusText, LINE_FIELD, editor.lineNumber);
    writeNumber(statusText, TOTAL_FIELD, editor.lineCount);
    writeRun(STATUS_ROW, 0, textOf(statusText), ATTR_INVERSE);
}

void showError() {
    hideCursor();
    writeRun(ERROR_ROW, 0, textOf(ERROR_BANNER), ATTR_ERROR);
    (void)readTypedKey();
    showCursor();
}
