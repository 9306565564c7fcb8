// The command line. FILE is looked at on the host first, where the reasons
// for a refusal can still be told in the host's words, and then through the
// DOS services, as the Load dialog would reach it: its directory entered,
// its shown name adopted, its size counted against the pool.
#include "main_loop/command_line.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/escaped_text.h"
#include "editor/editor.h"
#include "files/files.h"
#include "host/dos.h"
#include "main_loop/main_loop.h"

namespace {

// What prepareEditor() found, for openStartFile().
struct StartFile {
    bool exists;
    uint8_t name[13];
};
StartFile startFile;

// Down on the last line shows it one row above the window's bottom.
constexpr unsigned LAST_LINE_ROW = WINDOW_ROWS - 1;

// "PROGRAM: " and the message, in one line on standard error. The names in
// it are the user's and may hold anything: its control characters are
// shown escaped.
void say(const CommandLine& line, const char* format, va_list args) {
    char message[2 * PATH_MAX];
    std::vsnprintf(message, sizeof message, format, args);
    std::fprintf(stderr, "%s: %s\n", line.program, escapedControls(message).c_str());
}

// A FILE that cannot be edited: why, in one line.
[[gnu::format(printf, 2, 3)]] bool refuse(const CommandLine& line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    say(line, format, args);
    va_end(args);
    return false;
}

// A mistake in the command line itself: what is wrong, in one line, then
// where to read how it goes.
[[gnu::format(printf, 2, 3)]] bool usageError(const CommandLine& line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    say(line, format, args);
    va_end(args);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", line.program);
    return false;
}

// "+N": digits only, N at least 1; a number past any document counts as
// the end.
bool lineNumberOf(const char* text, unsigned& out) {
    if (*text == 0) return false;
    unsigned long n = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        if (n < 1000000) n = n * 10 + static_cast<unsigned>(*p - '0');
    }
    if (n == 0) return false;
    out = static_cast<unsigned>(n);
    return true;
}

struct StandAlone {
    const char* option;
    StartAction action;
};
constexpr StandAlone STAND_ALONE[] = {
    {"--help", StartAction::Help},
    {"--version", StartAction::Version},
    {"--keys", StartAction::Keys},
    {"--recover", StartAction::Recover},
};

// Looks at FILE on the host: what it is, whether it can be read, and for a
// new file whether its directory is there.
bool checkOnHost(const CommandLine& line, const char* dir, bool& exists) {
    const char* reason = nullptr;
    exists = false;
    switch (lookAtHostFile(line.file, dir, &reason)) {
    case HostFileKind::Readable: exists = true; return true;
    case HostFileKind::Missing: return true;
    case HostFileKind::Directory: return refuse(line, "'%s' is a directory", line.file);
    case HostFileKind::Special: return refuse(line, "'%s' is not a regular file", line.file);
    case HostFileKind::NoDirectory: return refuse(line, "'%s': there is no directory '%s'", line.file, dir);
    case HostFileKind::NotADirectory: return refuse(line, "'%s': '%s' is not a directory", line.file, dir);
    case HostFileKind::Unreadable: return refuse(line, "'%s' cannot be read: %s", line.file, reason);
    }
    return false;
}

bool enterDirectoryOf(const CommandLine& line, const char* dir) {
    if (enterHostDirectory(dir)) return true;
    if (const char* why = whyUnlistable(dir))
        return refuse(line, "'%s': the directory '%s' cannot be listed: %s", line.file, dir, why);
    return refuse(line, "'%s': the path of '%s' is too long to show, even with short names", line.file, dir);
}

// A file whose lines end in LF alone would read as lines of 255 characters
// with the LFs inside them, and be saved broken; only a file with no LF, or
// with CR LF somewhere, reads as it should by default. The first CR LF
// settles it, so a DOS file is read no further than its first line end.
// False on a read error.
bool hasUnixLineEnds(FileHandle handle, bool& unixEnds) {
    uint8_t piece[2048];
    bool lf = false;
    bool crBefore = false;  // the piece before ended in CR
    int count;
    while ((count = readFile(handle, piece, sizeof piece)) > 0) {
        const uint8_t* end = piece + count;
        for (const uint8_t* p = piece; (p = static_cast<const uint8_t*>(std::memchr(p, 0x0A, end - p))); ++p) {
            if (p == piece ? crBefore : p[-1] == 0x0D) {
                unixEnds = false;
                return rewindFile(handle);
            }
            lf = true;
        }
        crBefore = end[-1] == 0x0D;
    }
    unixEnds = lf;
    return count == 0 && rewindFile(handle);
}

// The checks that need the DOS services: the file opens under its shown
// name, has the line ends asked for, and fits in the pool.
bool checkThroughDos(const CommandLine& line) {
    FileHandle handle = openFile(reinterpret_cast<const char*>(startFile.name));
    if (handle == NO_FILE) return refuse(line, "'%s' cannot be opened", line.file);
    bool unixEnds = false;
    bool ok = false;
    if (!hasUnixLineEnds(handle, unixEnds))
        refuse(line, "'%s' cannot be read", line.file);
    else if (unixEnds && !line.unixLines && !line.dosLines)
        refuse(line, "'%s' has Unix line ends (LF without CR): use --unix to keep them, or --dos to read LF as text",
               line.file);
    else if (!documentWouldFit(handle))
        refuse(line, "'%s' is too large: the editor holds at most 65,535 blocks of text (1 to 1.9 MB)", line.file);
    else
        ok = true;
    closeFile(handle);
    return ok;
}

// The kept copy that will be the document: readable, its line ends as the
// editor wrote them, and small enough for the pool.
bool checkTextFrom(const CommandLine& line) {
    FileHandle handle = openHostFile(line.textFrom);
    if (handle == NO_FILE) return refuse(line, "the copy '%s' cannot be opened", line.textFrom);
    bool unixEnds = false;
    bool ok = false;
    if (!hasUnixLineEnds(handle, unixEnds))
        refuse(line, "the copy '%s' cannot be read", line.textFrom);
    else if (!documentWouldFit(handle))
        refuse(line, "the copy '%s' is too large for the editor", line.textFrom);
    else
        ok = true;
    closeFile(handle);
    // Written under --unix, its lines end in LF alone: so they are read.
    if (unixEnds) lineEnds = LineEnds{true, true};
    return ok;
}

// Where Down pressed n - 1 times from the start of the document leaves the
// cursor, reached without painting every step.
void goToLine(unsigned n) {
    unsigned last = editor.lineCount;
    unsigned target = n < last ? n : last;
    unsigned row = target + 1;  // line 1 starts in window row 2
    editor.lineNumber = static_cast<uint16_t>(target);
    editor.windowRow = static_cast<uint8_t>(row < static_cast<unsigned>(WINDOW_ROWS) ? row : WINDOW_ROWS);
    if (n > last && last >= LAST_LINE_ROW) editor.windowRow = LAST_LINE_ROW;
}

}  // namespace

const char COMMAND_OPTIONS_HELP[] =
    "Without FILE it starts on an empty document named NONAME.DOC in the\n"
    "current directory. It starts in overwrite mode, where typing replaces\n"
    "and Enter only moves down: Ins switches to insert mode, where Enter\n"
    "splits the line. Alt-Backspace undoes the last change; Alt-Shift-Backspace\n"
    "or Alt-R (for terminals that cannot tell Shift there) redoes it.\n"
    "\n"
    "  FILE       open FILE (relative or absolute) as F3 would: its directory\n"
    "             becomes current, its name (or short alias) the file name.\n"
    "             A FILE that does not exist yet is an empty document that\n"
    "             F2 creates.\n"
    "  +N         put the cursor on line N (the last line if there are fewer)\n"
    "  --unix     for the whole run an LF ends a line, CR or not, and each file\n"
    "             is written back with the line ends it had (a new one: LF)\n"
    "  --dos      read LF as text in a file whose lines end in LF alone;\n"
    "             without --unix or --dos such a file is refused\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

const char COMMAND_FACTS_HELP[] =
    "\n"
    "Files are text with CR LF line ends; CR and Ctrl-Z bytes are dropped when\n"
    "a file is read. A line holds at most 255 characters: a longer one is read\n"
    "as two or more lines, and saved so.\n"
    "\n"
    "File > Exit ends the editor at once: it asks nothing and saves nothing, so\n"
    "save first (F2); what was not saved stays in a snapshot, and a line says\n"
    "so. A hang-up, SIGTERM, SIGINT or any other signal that would end it\n"
    "keeps unsaved changes in a recovery file, the file's name with .save\n"
    "added, beside it or else in the current directory, the state directory\n"
    "or $TMPDIR (after a crash: the state directory), and says which. At\n"
    "most two seconds after a change, typing or not, unsaved changes also go\n"
    "to a snapshot in the state directory ($XDG_STATE_HOME/quire, by default\n"
    "~/.local/state/quire), which quire --recover lists.\n";

const char* commandUsage(const char* program) {
    static char usage[256];
    std::snprintf(usage, sizeof usage,
                  "usage: %s [--unix | --dos] [+N] [FILE]\n"
                  "       %s --help | --version | --keys | --recover [N]\n",
                  program, program);
    return usage;
}

bool readCommandLine(const char* program, int argc, const char* const argv[], CommandLine& out) {
    out = CommandLine{program, StartAction::Edit, nullptr, 0, false, false, 0, nullptr};
    // --recover N: the one stand-alone option with an argument.
    if (argc == 3 && std::strcmp(argv[1], "--recover") == 0) {
        if (!lineNumberOf(argv[2], out.copyNumber))
            return usageError(out, "not a number of the --recover list: '%s'", argv[2]);
        out.action = StartAction::Recover;
        return true;
    }
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        bool option = !optionsEnded && a[0] == '-' && a[1] != 0;
        if (option && std::strcmp(a, "--") == 0) {
            optionsEnded = true;
        } else if (option && std::strcmp(a, "--unix") == 0) {
            out.unixLines = true;
        } else if (option && std::strcmp(a, "--dos") == 0) {
            out.dosLines = true;
        } else if (option) {
            const StandAlone* match = nullptr;
            for (const StandAlone& s : STAND_ALONE)
                if (std::strcmp(a, s.option) == 0) match = &s;
            if (!match) return usageError(out, "unknown option '%s'", a);
            if (argc != 2) return usageError(out, "this option stands alone: '%s'", a);
            out.action = match->action;
        } else if (!optionsEnded && a[0] == '+') {
            if (!lineNumberOf(a + 1, out.line)) return usageError(out, "not a line number: '%s'", a);
        } else if (out.file) {
            return usageError(out, "one file at a time: '%s' and '%s' were given", out.file, a);
        } else {
            out.file = a;
        }
    }
    if (out.unixLines && out.dosLines) return usageError(out, "--unix and --dos exclude each other");
    return true;
}

bool prepareEditor(const CommandLine& line) {
    // A document of no file is written with LF under --unix.
    lineEnds = LineEnds{line.unixLines, line.unixLines};
    startFile = StartFile{};
    startEditor();
    if (!line.file) return true;
    if (line.file[0] == 0) return refuse(line, "the file name is empty");
    static char dir[HOST_PATH_SIZE], base[HOST_PATH_SIZE];
    if (!splitHostName(line.file, dir, base)) return refuse(line, "'%s': the name is too long", line.file);
    if (!checkOnHost(line, dir, startFile.exists) || !enterDirectoryOf(line, dir)) return false;
    if (!shownNameFor(base, startFile.name)) {
        if (startFile.exists) return refuse(line, "'%s' has no name the editor can use", line.file);
        return refuse(line, "'%s': a new file's name must be at most 12 characters of code page 437, and no "
                            "other file's short name",
                      line.file);
    }
    if (line.textFrom) {
        // Named as FILE, whether it is there or not; filled from the copy.
        startFile.exists = false;
        std::memcpy(fileName.name, startFile.name, sizeof fileName.name);
        buildPath();
        return checkTextFrom(line);
    }
    if (startFile.exists) return checkThroughDos(line);
    // A new file: the empty document goes by its name; Save creates it.
    std::memcpy(fileName.name, startFile.name, sizeof fileName.name);
    buildPath();
    return true;
}

void openStartFile(const CommandLine& line) {
    // Checked before: only a file changed since can fail here, and the
    // failure has shown the ERROR banner.
    if (startFile.exists) (void)loadNamedFile(startFile.name);
    if (line.textFrom) (void)takeTextFromCopy(line.textFrom);
    if (line.line > 0) goToLine(line.line);
    refreshText();
    drawStatus();
    placeCursor();
}
