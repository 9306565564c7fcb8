// The help window: the Shift-Ctrl line and block commands beside the
// editor's credits, until any key.
#include "console/console.h"
#include "console/cp437.h"
#include "menus/menus.h"

namespace {

// The right-hand cells are the credits: four label rows, a blank row, the
// name drawn in half blocks, the makers and a last blank row. The version is
// the one --version prints.
constexpr auto HELP_CHARS = cp437Rows<
    "┌────────────────────────── Help ─────────────────────────╖",
    "├────────────────────────────────┬────────────────────────╢",
    "│        ■ Define Key ■          │    ■ Introduction ■    ║",
    "├────────────────────────────────┼────────────────────────╢",
    "│ Shift-Ctrl-N = Insert 1 line   │ Program : quire        ║",
    "│ Shift-Ctrl-Y = Delete 1 line   │ Version : " QUIRE_VERSION "          ║",
    "│ ────────────────────────────── │ Written : 2026         ║",
    "│ Shift-Ctrl-B = Set Block Begin │ Screen  : 80 x 25      ║",
    "│ Shift-Ctrl-K = Set Block End   │                        ║",
    "│ Shift-Ctrl-M = Move Block      │ █▀▀█ █  █ █ █▀▀▄ █▀▀▀  ║",
    "│ Shift-Ctrl-D = Delete Block    │ █ ▄█ █  █ █ █▀█  █▀▀   ║",
    "│ Shift-Ctrl-O = Copy Block      │ ▀▀▀█ ▀▀▀▀ ▀ ▀  ▀ ▀▀▀▀  ║",
    "│ Shift-Ctrl-P = Print Block     │     the quire team     ║",
    "│ Shift-Ctrl-H = Hide Block      │                        ║",
    "╘════════════════════════════════╧════════════════════════╝">();
static_assert(HELP_CHARS.size() == 59 * 15);
constexpr BoxImage HELP_BOX{59, 15, ATTR_HELP_BOX, HELP_CHARS.data()};

constexpr int HELP_ROW = 4;
constexpr int HELP_COLUMN = 10;

}  // namespace

void showHelp() {
    paintBox(HELP_BOX, HELP_ROW, HELP_COLUMN);
    // Pasted text does not close it: none of the paste should be lost or
    // typed behind it.
    (void)readTypedKey();
}
