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

static_assert(WINDOW_REPORT_SIZE >= HOST_PATH_SIZE + 64, "the report names a host path");

// Told to end, the program keeps the document in a recovery file and says where.
void writeRecoveryOnTermination(char* report) {
    static char name[HOST_PATH_SIZE];
    switch (writeRecoveryFile(name)) {
    case RecoveryOutcome::NotNeeded: break;
    case RecoveryOutcome::Written:
        std::snprintf(report, WINDOW_REPORT_SIZE, "quire-window: the document was saved in %s\n", name);
        break;
    case RecoveryOutcome::Failed:
        std::snprintf(report, WINDOW_REPORT_SIZE,
                      "quire-window: the document could not be saved anywhere: its changes since the last save are "
                      "lost\n");
        break;
    }
}

// The pause after the last key that makes a snapshot.
constexpr int SNAPSHOT_IDLE_MS = 2000;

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
