// The command line of the editor's programs (quire, quire-window): the
// options, +N and FILE. Everything that can be wrong with it is found before
// anything is shown, so that a mistyped command leaves the terminal (or the
// desktop) untouched; FILE is then opened as the Load dialog opens a file.
#pragma once

#include <cstdint>

enum class StartAction : uint8_t {
    Edit,     // the editor, on FILE or on NONAME.DOC
    Help,     // --help
    Version,  // --version
    Keys,     // --keys
    Recover,  // --recover [N]
};

struct CommandLine {
    const char* program;  // the name messages begin with
    StartAction action;
    const char* file;     // FILE as given, or nullptr
    unsigned line;        // +N (at least 1), or 0 when not given
    bool unixLines;       // --unix
    bool dosLines;        // --dos
    bool utf8Text;        // --utf8
    bool cp437Text;       // --cp437
    unsigned copyNumber;  // --recover N, or 0 for the list
    // For an Edit run: the file whose text the document starts with, in
    // place of FILE's (a kept copy of FILE's unsaved text), or nullptr.
    // FILE still names the document: row 24, Save.
    const char* textFrom;
};

// The usage lines for `program`, each ending in a newline.
const char* commandUsage(const char* program);
// What --help says of the start without FILE and of the options every
// program takes (FILE, +N, --unix, --dos, --utf8, --cp437, --help,
// --version), in lines.
extern const char COMMAND_OPTIONS_HELP[];
// What --help says after the options of every program: the file format, what
// Exit does, and where unsaved text is kept.
extern const char COMMAND_FACTS_HELP[];

// Reads the arguments after the program's name: --help, --version, --keys
// and --recover [N] stand alone; otherwise [--unix | --dos] [--utf8 |
// --cp437] [+N] [FILE] in any order, "--" ending the options. False after
// one line on standard error saying what is wrong and one pointing to
// --help (exit status 2).
[[nodiscard]] bool readCommandLine(const char* program, int argc, const char* const argv[], CommandLine& out);

// Sets the editor up for an Edit run with nothing shown yet: the run's
// format (runFormat), startEditor(), and FILE: its directory becomes current
// and its name (an alias where the host name cannot be shown) the file name,
// as if the user had entered that directory in the Load dialog and chosen
// it; the file is read and judged here, and loaded from those bytes by
// openStartFile(). A FILE that does not exist, in a directory that does, is
// an empty document under its name, which Save creates. False after one
// line on standard error saying which file and why (exit status 2): a
// directory, a special file, a file that cannot be read or would not fit in
// the pool, a missing directory; without --unix or --dos, a file holding an
// LF that no CR precedes; without --utf8 or --cp437, a file of UTF-8 text
// outside ASCII; with --utf8, a file holding what the document cannot hold
// and write back (its line and column said). With `textFrom` the same holds
// of FILE's name and directory, while the size, line ends and encoding
// judged are textFrom's: the editor wrote it in the document's format, so
// LF line ends there are read as --unix reads them, and UTF-8 text as
// --utf8 does.
[[nodiscard]] bool prepareEditor(const CommandLine& line);

// With the editor on the console: reads FILE into the document when it
// exists (or the text of `textFrom`, which leaves the document modified and
// goes once a save has put it back) and puts the cursor on line N, where
// Down pressed N - 1 times would (the last line for an N beyond the end),
// then repaints.
void openStartFile(const CommandLine& line);
