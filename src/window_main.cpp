// The window program's entry: the editor in a window of its own, with the
// PC's glyphs and keyboard. The command line is the terminal program's.
#include <cstdio>

#include "console/window/window_program.h"
#include "files/files.h"
#include "main_loop/command_line.h"
#include "main_loop/main_loop.h"

namespace {

constexpr char HELP[] =
    "\n"
    "The quire text editor in a window of its own: the PC's 80x25 text screen\n"
    "with its 8x16 glyphs, and the keyboard as a PC reads it. Alt-Enter switches\n"
    "between the window and full screen. Closing the window keeps the document\n"
    "in a recovery file, as a hang-up does in the terminal.\n"
    "Without FILE it starts on an empty document named NONAME.DOC in the\n"
    "current directory.\n"
    "\n"
    "  FILE       open FILE (relative or absolute) as F3 would: its directory\n"
    "             becomes current, its name (or short alias) the file name.\n"
    "             A FILE that does not exist yet is an empty document that\n"
    "             F2 creates. Files are text with CR LF line ends.\n"
    "  +N         put the cursor on line N (the last line if there are fewer)\n"
    "  --unix     for the whole run an LF ends a line, CR or not, and each file\n"
    "             is written back with the line ends it had (a new one: LF)\n"
    "  --dos      read FILE as the format says even if it has LF line ends\n"
    "             only (LF is then text); without --unix or --dos such a file\n"
    "             is refused\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "  --keys, --recover  are the terminal program's: see quire --help\n";

constexpr char PROGRAM[] = "quire-window";

// Told to end, the program keeps the document in a recovery file and says where.
void writeRecoveryOnTermination(char* report) { reportRecovery(PROGRAM, report); }

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (!readCommandLine(PROGRAM, argc, argv, line)) return 2;
    switch (line.action) {
    case StartAction::Help:
        std::fputs(commandUsage(PROGRAM), stdout);
        std::fputs(HELP, stdout);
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
    if (!openWindow(writeRecoveryOnTermination)) return 1;
    setIdleHook(takeSnapshot, SNAPSHOT_IDLE_MS);
    openStartFile(line);
    runMainLoop();
}
