// The Utility menu: Help, Change Drive, Time & Date, Print File and Lock
// Terminal.
#include <cstdint>

#include "console/cp437.h"
#include "editor/editor.h"
#include "files/files.h"
#include "menus/menu_box.h"
#include "menus/menus.h"

namespace {

constexpr auto UTILITY_MENU_CHARS = cp437Rows<
    "┌──────────────────╖",
    "│ Help          F1 ║",
    "│ Change Drive     ║",
    "│ Time & Date      ║",
    "│ Print File       ║",
    "│ Lock Terminal    ║",
    "╘══════════════════╝">();
static_assert(UTILITY_MENU_CHARS.size() == 20 * 7);
constexpr BoxImage UTILITY_MENU_BOX{20, 7, ATTR_MENU_BOX, UTILITY_MENU_CHARS.data()};

constexpr BoxMenu UTILITY_MENU{21, 9, &UTILITY_MENU_BOX, 20, 5, true};

enum UtilityItem : uint16_t { HELP = 1, CHANGE_DRIVE, TIME_AND_DATE, PRINT_FILE, LOCK_TERMINAL };

// Runs the chosen item. Every item but Help closes the menus.
void runUtilityItem(uint16_t item) {
    switch (item) {
    case HELP:
        // menuKey still holds Enter: the Utility menu comes back.
        showHelp();
        return;
    case CHANGE_DRIVE:
        showCursor();
        changeDrive();
        break;
    case PRINT_FILE: printLines(1, editor.lineCount); break;
    default: break;  // Time & Date and Lock Terminal do nothing
    }
    menuState.menuKey = SCAN_F10;
}

}  // namespace

void runUtilityMenu() {
    if (chooseFromBoxMenu(UTILITY_MENU)) runUtilityItem(menuState.selectedItem);
}
