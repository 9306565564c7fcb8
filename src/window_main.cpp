// The window program's entry: the editor in a window of its own, with the
// PC's glyphs and keyboard. The command line is the terminal program's.
#include <cstdio>

#include "console/window/window_program.h"
#include "files/files.h"
#include "main_loop/command_line.h"
#include "main_loop/main_loop.h"

namespace {

// --keys and --recover are the terminal program's, so the usage leaves them out.
constexpr char USAGE[] =
    "usage: quire-window [--unix | --dos] [--utf8 | --cp437] [+N] [FILE]\n"
    "       quire-window --help | --version\n";

constexpr char ABOUT[] =
    "\n"
    "The quire text editor in a window of its own: the PC's 80x25 text screen\n"
    "with its 8x16 glyphs, and the keyboard as a PC reads it. Alt-Enter switches\n"
    "between the window and full screen. Closing the window keeps the document\n"
    "in a recovery file, as a hang-up does in the terminal.\n";

constexpr char MORE_OPTIONS[] = "  --keys, --recover  are the terminal program's: see quire --help\n";

constexpr char CLOSING[] =
    "\n"
    "Exit status: 0 after Exit or an option that prints; 1 when the window\n"
    "cannot be opened; 2 when the command line cannot be followed or FILE is\n"
    "refused.\n";

constexpr char PROGRAM[] = "quire-window";

// Told to end, the program keeps the document in a recovery file and says where.
void writeRecoveryOnTermination(char* report) { reportRecovery(PROGRAM, report); }
// And after a crash, as best it can.
void keepDocumentOnCrash(char* report) { keepDocumentAfterCrash(PROGRAM, report); }

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (!readCommandLine(PROGRAM, argc, argv, line)) return 2;
    switch (line.action) {
    case StartAction::Help:
        std::fputs(USAGE, stdout);
        std::fputs(ABOUT, stdout);
        std::fputs(COMMAND_OPTIONS_HELP, stdout);
        std::fputs(MORE_OPTIONS, stdout);
        std::fputs(COMMAND_FACTS_HELP, stdout);
        std::fputs(CLOSING, stdout);
        return 0;
    case StartAction::Version: std::puts("quire-window " QUIRE_VERSION); return 0;
    case StartAction::Keys:
    case StartAction::Recover:
        std::fprintf(stderr, "quire-window: %s is an option of the terminal program: quire %s\n", argv[1], argv[1]);
        return 2;
    case StartAction::Edit: break;
    }
    // Everything wrong with the command line is said before a window opens.
    if (!prepareEditor(line)) return 2;
    if (!openWindow(writeRecoveryOnTermination, keepDocumentOnCrash)) return 1;
    setIdleHook(takeSnapshot, SNAPSHOT_DELAY_MS);
    openStartFile(line);
    runMainLoop();
}
