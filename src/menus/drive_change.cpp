// The drive-change window: the current drive, and one key to choose another.
#include <array>
#include <cstdint>

#include "console/console.h"
#include "console/cp437.h"
#include "host/dos.h"
#include "menus/menus.h"

namespace {

constexpr int DRIVE_BOX_WIDTH = 37;
constexpr int DRIVE_BOX_ROWS = 3;
constexpr int DRIVE_ROW = 4;
constexpr int DRIVE_COLUMN = 23;
// The current drive's letter sits in the image itself, between the first
// brackets; the cursor waits between the second, where nothing is written.
constexpr size_t CURRENT_LETTER_CELL = DRIVE_BOX_WIDTH + 26;
constexpr int WAIT_ROW = DRIVE_ROW + 1;
constexpr int WAIT_COLUMN = DRIVE_COLUMN + 33;

std::array<uint8_t, DRIVE_BOX_WIDTH * DRIVE_BOX_ROWS> driveBoxChars = cp437Rows<
    "┌───────────────────────────────────╖",
    "│ Change Disk-Drive From [ ] to [ ] ║",
    "╘═══════════════════════════════════╝">();
constexpr BoxImage DRIVE_BOX{DRIVE_BOX_WIDTH, DRIVE_BOX_ROWS, ATTR_DRIVE_BOX, driveBoxChars.data()};

constexpr uint8_t CODE_ESC = 0x1B;
constexpr uint8_t CODE_A = 0x41;
constexpr uint8_t CODE_Z = 0x5A;
constexpr uint8_t CASE_OFFSET = 0x20;

}  // namespace

void changeDrive() {
    driveBoxChars[CURRENT_LETTER_CELL] = static_cast<uint8_t>(CODE_A + getCurrentDrive());
    paintBox(DRIVE_BOX, DRIVE_ROW, DRIVE_COLUMN);
    setCursor(WAIT_ROW, WAIT_COLUMN);
    for (;;) {
        // A paste is no choice of drive; the cursor keys are ignored.
        KeyEvent key = readTypedKey();
        if (isCursorOrFunctionKey(key)) continue;
        uint8_t code = key.ch;
        if (code == CODE_ESC) return;
        // Folds small letters onto capitals. Every other code above 'Z'
        // moves down with them: [ \ ] ^ _ ` land below 'A' and are ignored,
        // and { | } ~ and the codes from 0x7F give numbers past Z, which
        // name no drive and so leave the current one as it is.
        if (code > CODE_Z) code = static_cast<uint8_t>(code - CASE_OFFSET);
        if (code < CODE_A) continue;
        selectDrive(code - CODE_A);
        return;
    }
}
