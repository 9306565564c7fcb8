// The menu loop, moving between menus and items, and the two menus that run
// no command: Edit, which has no items, and Block, which lists the
// Shift-Ctrl keys.
#include "menus/menus.h"

#include "console/cp437.h"
#include "editor/editor.h"
#include "menus/menu_box.h"

MenuState menuState;

namespace {

constexpr auto BLOCK_MENU_CHARS = cp437Rows<
    "┌────────────────────────────╖",
    "│ Set Begin     Shift-Ctrl-B ║",
    "│ Set End       Shift-Ctrl-K ║",
    "│ Copy Block    Shift-Ctrl-O ║",
    "│ Delete Block  Shift-Ctrl-D ║",
    "│ Move Block    Shift-Ctrl-M ║",
    "│ Hide Block    Shift-Ctrl-H ║",
    "│ Print Block   Shift-Ctrl-P ║",
    "╘════════════════════════════╝">();
constexpr BoxImage BLOCK_MENU_BOX{30, 9, ATTR_MENU_BOX, BLOCK_MENU_CHARS.data()};
static_assert(BLOCK_MENU_CHARS.size() == 30 * 9);

constexpr BoxMenu BLOCK_MENU{33, 7, &BLOCK_MENU_BOX, 32, 7, false};

constexpr int EDIT_TITLE_COLUMN = 12;
constexpr int EDIT_TITLE_WIDTH = 6;
constexpr int MENU_BAR_ROW = 0;
constexpr int BOX_TOP_ROW = 1;

// The box, then the bar: inside the frame on the selected item's row.
void paintMenuBox(const BoxMenu& menu) {
    paintBox(*menu.box, BOX_TOP_ROW, menu.boxColumn);
    setAttributes(BOX_TOP_ROW + menuState.selectedItem, menu.boxColumn + 1, menu.box->width - 2, ATTR_INVERSE);
}

// The scan code of the next key pressed. Pasted text means nothing here: a
// line break in it must not choose New or Exit under the bar.
uint8_t readMenuKey() { return readTypedKey().scan; }

void runCurrentMenu() {
    switch (menuState.currentMenu) {
    case MENU_FILE: runFileMenu(); break;
    case MENU_EDIT: runEditMenu(); break;
    case MENU_UTILITY: runUtilityMenu(); break;
    default: runBlockMenu(); break;
    }
}

}  // namespace

void startMenus() { menuState.currentMenu = MENU_FILE; }

void runMenus() {
    hideCursor();
    menuState.menuKey = 0;
    for (;;) {
        // Takes down whatever the last showing left: box, bar, highlight,
        // a dialog or the ERROR banner.
        drawFrame();
        refreshText();
        menuState.selectedItem = 1;
        if (menuState.menuKey == SCAN_F10) break;
        runCurrentMenu();
    }
    placeCursor();
    showCursor();
}

bool switchMenu() {
    uint16_t& menu = menuState.currentMenu;
    if (menuState.menuKey == SCAN_LEFT) {
        menu = menu <= MENU_FILE ? MENU_BLOCK : static_cast<uint16_t>(menu - 1);
        return true;
    }
    if (menuState.menuKey == SCAN_RIGHT) {
        menu = menu >= MENU_BLOCK ? MENU_FILE : static_cast<uint16_t>(menu + 1);
        return true;
    }
    return false;
}

bool moveSelection(unsigned itemCount) {
    uint16_t& item = menuState.selectedItem;
    if (menuState.menuKey == SCAN_UP) {
        item = item <= 1 ? static_cast<uint16_t>(itemCount) : static_cast<uint16_t>(item - 1);
        return true;
    }
    if (menuState.menuKey == SCAN_DOWN) {
        item = item >= itemCount ? 1 : static_cast<uint16_t>(item + 1);
        return true;
    }
    return false;
}

bool chooseFromBoxMenu(const BoxMenu& menu) {
    setAttributes(MENU_BAR_ROW, menu.titleColumn, menu.titleWidth, ATTR_INVERSE);
    paintMenuBox(menu);
    for (;;) {
        menuState.menuKey = readMenuKey();
        if (switchMenu()) return false;
        if (moveSelection(menu.itemCount)) {
            paintMenuBox(menu);  // the whole box again takes the old bar away
            continue;
        }
        if (menuState.menuKey == SCAN_F10) return false;
        if (!menu.acceptsEnterAndEsc) continue;
        if (menuState.menuKey == SCAN_ESC) {
            menuState.menuKey = SCAN_F10;
            return false;
        }
        if (menuState.menuKey == SCAN_ENTER) return true;
    }
}

void runEditMenu() {
    setAttributes(MENU_BAR_ROW, EDIT_TITLE_COLUMN, EDIT_TITLE_WIDTH, ATTR_INVERSE);
    for (;;) {
        menuState.menuKey = readMenuKey();
        if (switchMenu() || menuState.menuKey == SCAN_F10) return;
        if (menuState.menuKey == SCAN_ENTER) {
            menuState.menuKey = SCAN_F10;
            return;
        }
    }
}

// Enter does nothing here: the commands run from their keys in the editor.
void runBlockMenu() { (void)chooseFromBoxMenu(BLOCK_MENU); }
