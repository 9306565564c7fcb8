// The File menu: Load, Save, Write to, New, OS Shell and Exit, the one way
// out of the editor.
#include <cstdint>

#include "console/cp437.h"
#include "editor/editor.h"
#include "files/files.h"
#include "host/dos.h"
#include "menus/menu_box.h"
#include "menus/menus.h"

namespace {

constexpr auto FILE_MENU_CHARS = cp437Rows<
    "┌─────────────╖",
    "│ Load     F3 ║",
    "│ Save     F2 ║",
    "│ Write to    ║",
    "│ New         ║",
    "│ OS Shell    ║",
    "│ Exit        ║",
    "╘═════════════╝">();
static_assert(FILE_MENU_CHARS.size() == 15 * 8);
constexpr BoxImage FILE_MENU_BOX{15, 8, ATTR_MENU_BOX, FILE_MENU_CHARS.data()};

constexpr BoxMenu FILE_MENU{3, 6, &FILE_MENU_BOX, 2, 6, true};

// What printMessage() shows on the cleared screen; the '$' ends it.
constexpr char FAREWELL_TEXT[] = "Thanks for Using this Editor !!! $";

// Nothing is saved and nothing asked, but nothing unsaved is thrown away
// either: it stays in a snapshot, and a line under the farewell says so.
// The farewell starts wherever the cursor is.
[[noreturn]] void exitEditor() {
    consoleExitNote(keepUnsavedDocumentAtExit());
    showCursor();
    clearArea(0, 0, SCREEN_ROWS - 1, SCREEN_COLS - 1, ATTR_TEXT);
    printMessage(FAREWELL_TEXT);
    terminate();
}

enum FileItem : uint16_t { LOAD = 1, SAVE, WRITE_TO, NEW, OS_SHELL, EXIT };

// Runs the chosen item. Every item but Write to closes the menus.
void runFileItem(uint16_t item) {
    switch (item) {
    case LOAD:
        runLoadDialog();
        refreshText();
        drawStatus();
        placeCursor();
        break;
    case SAVE:
        // A failed save has shown the ERROR banner already; the menus'
        // repaint takes it down.
        (void)saveToCurrentPath();
        refreshText();
        break;
    case WRITE_TO:
        // The prompt takes typed text, so it runs with the cursor shown;
        // menuKey still holds Enter, and the File menu comes back.
        showCursor();
        runWriteToPrompt();
        hideCursor();
        return;
    case NEW:
        (void)keepUnsavedDocument();
        newDocument();
        break;
    case EXIT: exitEditor();
    default: break;  // OS Shell does nothing
    }
    menuState.menuKey = SCAN_F10;
}

}  // namespace

void runFileMenu() {
    if (chooseFromBoxMenu(FILE_MENU)) runFileItem(menuState.selectedItem);
}
