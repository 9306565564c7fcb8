// Shared by the menus that hang a box below their title (File, Utility,
// Block); not part of the menus' interface.
#pragma once

#include <cstdint>

#include "console/console.h"

// Where a menu sits: its title cells on row 0 and its box, whose top frame
// row lies over the separator (row 1), so that item i is on row i + 1.
struct BoxMenu {
    int titleColumn;
    int titleWidth;
    const BoxImage* box;
    int boxColumn;
    uint16_t itemCount;
    bool acceptsEnterAndEsc;  // false for Block, which only lists its keys
};

// Shows `menu` with the bar on menuState.selectedItem and reads keys until
// the menu is left or Enter chooses an item. True when Enter chose
// menuState.selectedItem (the caller runs it); false when the menu was left,
// with menuKey and currentMenu saying how (Left/Right, F10, Esc as F10).
[[nodiscard]] bool chooseFromBoxMenu(const BoxMenu& menu);
