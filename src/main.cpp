// The process entry: the few options, the terminal check, then the editor.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "console/terminal/terminal_program.h"
#include "editor/editor.h"
#include "files/files.h"
#include "host/dos.h"
#include "main_loop/command_line.h"
#include "main_loop/kept_copies_command.h"
#include "main_loop/main_loop.h"

namespace {

constexpr char ABOUT[] =
    "\n"
    "A full-screen text editor for the terminal, in the PC text-mode tradition:\n"
    "80x25 cells, code page 437, F10 menus and Shift-Ctrl block commands.\n";

constexpr char MORE_OPTIONS[] =
    "  --keys     show how each key is read (scan code, character code, shift\n"
    "             flags and the bytes the terminal sent); Esc twice ends\n"
    "  --recover  list every copy of unsaved text the state directory keeps\n"
    "             (snapshots, recovery files), numbered, newest first: the\n"
    "             time, what it is, the document and the file\n"
    "  --recover N  open copy N of that list as its document, unsaved: F2\n"
    "             puts the text back, and the copy goes once saved\n";

constexpr char CLOSING[] =
    "\n"
    "Exit status: 0 after Exit or an option that prints; 1 when standard input\n"
    "or output is not a terminal, the terminal cannot be set up or --recover\n"
    "cannot read the state directory; 2 when the command line cannot be\n"
    "followed or FILE is refused.\n"
    "\n"
    "The keys: man quire once installed, man -l man/quire.1 in the sources.\n";

bool onTerminal() {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return true;
    std::fprintf(stderr, "quire: standard input and output must be a terminal\n");
    return false;
}

// Told to end, the program keeps the document in a recovery file and says
// where, once the terminal is back; so it does after a crash, as best it can,
// from the crash handler.
void writeRecoveryOnTermination(char* report) { reportRecovery("quire", report); }
void keepDocumentOnCrash(char* report) { keepDocumentAfterCrash("quire", report); }

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (!readCommandLine("quire", argc, argv, line)) return 2;
    switch (line.action) {
    case StartAction::Help:
        std::fputs(commandUsage("quire"), stdout);
        std::fputs(ABOUT, stdout);
        std::fputs(COMMAND_OPTIONS_HELP, stdout);
        std::fputs(MORE_OPTIONS, stdout);
        std::fputs(COMMAND_FACTS_HELP, stdout);
        std::fputs(CLOSING, stdout);
        return 0;
    case StartAction::Version: std::puts("quire " QUIRE_VERSION); return 0;
    case StartAction::Keys: return onTerminal() ? runKeyViewer() : 1;
    case StartAction::Recover:
        if (line.copyNumber == 0) return listKeptCopiesCommand(line);
        if (int refused = chooseKeptCopy(line); refused != 0) return refused;
        break;
    case StartAction::Edit: break;
    }
    // Everything wrong with the command line is said before the terminal
    // is touched.
    if (!prepareEditor(line)) return 2;
    if (!onTerminal() || !openTerminal(writeRecoveryOnTermination, keepDocumentOnCrash)) return 1;
    setIdleHook(takeSnapshot, SNAPSHOT_DELAY_MS);
    openStartFile(line);
    runMainLoop();
}
