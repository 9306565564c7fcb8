// The F10 pull-down menus (File, Edit, Utility, Block), the help window and
// the drive change.
//
// The menus and both windows run key loops of their own and paint over rows
// 0-22 without restoring them: whoever called them repaints. Inside the
// menus every key is told by its scan code alone, so the numeric pad's 8, 2,
// 4 and 6 act as the arrows there whatever Num Lock says.
#pragma once

#include <cstdint>

// The menus' one record for the whole run.
struct MenuState {
    // The open menu, or the one open last: MENU_FILE … MENU_BLOCK. Changed
    // only by Left and Right inside the menus; kept while they are closed.
    uint16_t currentMenu;
    // The item under the selection bar, from 1; 1 each time a menu is shown.
    uint16_t selectedItem;
    // Scan code of the last key read inside the menus; SCAN_F10 says that
    // the menus close, SCAN_ENTER after a handler returns that an item ran
    // which keeps them open.
    uint8_t menuKey;
};

// Written by the menu procedures below, and by start-up (startMenus()).
extern MenuState menuState;

inline constexpr uint16_t MENU_FILE = 1;
inline constexpr uint16_t MENU_EDIT = 2;
inline constexpr uint16_t MENU_UTILITY = 3;
inline constexpr uint16_t MENU_BLOCK = 4;

// The start-up step: the first F10 opens File.
void startMenus();

// F10 in the editor: hides the cursor and shows currentMenu until the menus
// close, then repaints rows 0-22 and puts the cursor, visible, at the
// editing position. Does not return when Exit is chosen.
void runMenus();

// Each shows its menu (title highlight, box, bar on selectedItem) and reads
// keys until the menu is left. Afterwards either currentMenu has changed
// (Left, Right), or menuKey is SCAN_F10 (the menus close), or menuKey is
// SCAN_ENTER (Write to or Help ran and the menu is to be shown again).
void runFileMenu();
void runEditMenu();
void runUtilityMenu();
void runBlockMenu();

// Left and Right in menuKey move currentMenu, wrapping between File and
// Block; true when menuKey was one of them.
[[nodiscard]] bool switchMenu();
// Up and Down in menuKey move selectedItem within 1 … itemCount, wrapping;
// true when menuKey was one of them.
[[nodiscard]] bool moveSelection(unsigned itemCount);

// Paints the help window over rows 4-18 and waits for one typed key, which
// is consumed; pasted keys are passed over. Leaves the cursor's position and
// shape as they were.
void showHelp();

// Paints the drive window with the current drive's letter, waits with the
// cursor in its second bracket, and reads keys until Esc (no change) or a
// code that selects a drive: a letter, either case, makes its drive current
// when it exists. Codes below 'A', cursor and function keys and pasted keys
// are ignored; codes that name no drive end the window with the drive
// unchanged. Leaves the cursor's shape alone.
void changeDrive();
