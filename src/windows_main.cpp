// quire.exe's entry: the editor in the Windows console, over the Win32
// host. The command line is the terminal program's; its arguments arrive
// as UTF-16 and go on as UTF-8, the form of the host's paths.
#include <cstdio>
#include <string>
#include <vector>

#include "console/windows/windows_program.h"
#include "files/files.h"
#include "main_loop/command_line.h"
#include "main_loop/kept_copies_command.h"
#include "main_loop/main_loop.h"

namespace {

constexpr char PROGRAM[] = "quire";

constexpr char ABOUT[] =
    "\n"
    "A full-screen text editor for the Windows console, in the PC text-mode\n"
    "tradition: 80x25 cells, code page 437, F10 menus and Shift-Ctrl block\n"
    "commands. The drives and the 8.3 short names are the system's own.\n";

constexpr char MORE_OPTIONS[] =
    "  --keys     show how each key is read (scan code, character code, shift\n"
    "             flags and the console's key record); Esc twice ends\n"
    "  --recover  list every copy of unsaved text the state directory\n"
    "             (%LOCALAPPDATA%\\quire) keeps, numbered, newest first: the\n"
    "             time, what it is, the document and the file\n"
    "  --recover N  open copy N of that list as its document, unsaved: F2\n"
    "             puts the text back, and the copy goes once saved\n"
    "\n"
    "Closing the console, logging off, shutting down and Ctrl-Break keep a\n"
    "document with unsaved changes in a recovery file and say where; so does\n"
    "a crash, in the state directory.\n";

// Told to end, the program keeps the document in a recovery file and says
// where, once the console is given back; so it does after a crash, as best
// it can, from the crash filter.
void writeRecoveryOnTermination(char* report) { reportRecovery(PROGRAM, report); }
void keepDocumentOnCrash(char* report) { keepDocumentAfterCrash(PROGRAM, report); }

}  // namespace

int wmain(int argc, wchar_t** wideArgv) {
    useUtf8Output();
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(utf8OfArgument(wideArgv[i]));
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    CommandLine line;
    if (!readCommandLine(PROGRAM, argc, argv.data(), line)) return 2;
    switch (line.action) {
    case StartAction::Help:
        std::fputs(commandUsage(PROGRAM), stdout);
        std::fputs(ABOUT, stdout);
        std::fputs(COMMAND_OPTIONS_HELP, stdout);
        std::fputs(MORE_OPTIONS, stdout);
        return 0;
    case StartAction::Version: std::puts("quire " QUIRE_VERSION " for Windows"); return 0;
    case StartAction::Keys: return runKeyViewer();
    case StartAction::Recover:
        if (line.copyNumber == 0) return listKeptCopiesCommand(line);
        if (int refused = chooseKeptCopy(line); refused != 0) return refused;
        break;
    case StartAction::Edit: break;
    }
    // Everything wrong with the command line is said before the console
    // is touched.
    if (!prepareEditor(line)) return 2;
    if (!openConsole(writeRecoveryOnTermination, keepDocumentOnCrash)) return 1;
    setIdleHook(takeSnapshot, SNAPSHOT_DELAY_MS);
    openStartFile(line);
    runMainLoop();
}
