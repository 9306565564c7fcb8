// The window program's entry: the editor in a window of its own, with the
// PC's glyphs and keyboard.
#include <cstdio>
#include <cstring>

#include "files/files.h"
#include "host/dos.h"
#include "console/window/window_program.h"
#include "main_loop/main_loop.h"

namespace {

constexpr char USAGE[] = "usage: quire-window [--help | --version]\n";

constexpr char HELP[] =
    "usage: quire-window [--help | --version]\n"
    "\n"
    "The quire text editor in a window of its own: the PC's 80x25 text screen\n"
    "with its 8x16 glyphs, and the keyboard as a PC reads it. Alt-Enter switches\n"
    "between the window and full screen. Closing the window keeps the document\n"
    "in a recovery file, as a hang-up does in the terminal.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// Told to end, the program keeps the document in a recovery file and says where.
void writeRecoveryOnTermination(char* report) { reportRecovery("quire-window", report); }

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (argc == 2) {
        if (std::strcmp(argv[1], "--help") == 0) {
            std::fputs(HELP, stdout);
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            std::puts("quire-window " QUIRE_VERSION);
            return 0;
        }
        std::fprintf(stderr, "quire-window: unknown option '%s'\n", argv[1]);
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (!openWindow(writeRecoveryOnTermination)) return 1;
    setIdleHook(takeSnapshot, SNAPSHOT_IDLE_MS);
    start();
}
