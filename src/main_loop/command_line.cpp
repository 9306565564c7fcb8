// The command line. FILE is looked at on the host first, where the reasons
// for a refusal can still be told in the host's words, and then through the
// DOS services, as the Load dialog would reach it: its directory entered,
// its shown name adopted, its size counted against the pool.
#include "main_loop/command_line.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/escaped_text.h"
#include "editor/editor.h"
#include "files/files.h"
#include "host/dos.h"
#include "main_loop/main_loop.h"

namespace {

// What prepareEditor() found, for openStartFile(): the file's bytes as
// they were judged, so that what is loaded is what was checked, read once.
struct StartFile {
    bool exists;
    uint8_t name[13];
    FileBytes bytes;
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
    std::string said = escapedControls(message);
    // A kept copy refused as its document (its directory gone, say) is
    // the user's only text: where it stays, to be taken by hand.
    if (line.textFrom && !std::strstr(message, line.textFrom))
        said += "; the copy stays in " + escapedControls(line.textFrom);
    std::fprintf(stderr, "%s: %s\n", line.program, said.c_str());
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

bool refuseTooLarge(const CommandLine& line) {
    return refuse(line, "'%s' is too large: the editor holds at most 65,535 blocks of text (1 to 1.9 MB)", line.file);
}

// Read by the default rules, a file of UTF-8 text outside ASCII would show
// each such character as two or three others and be saved in two
// encodings at once after an edit; a file with an LF that no CR precedes
// would keep that LF inside a line, and be saved with its line ends
// changed. Both are refused until the user says how to read them.
bool checkReading(const CommandLine& line) {
    const FileBytes& file = startFile.bytes;
    bool askEncoding = !line.utf8Text && !line.cp437Text && holdsUtf8Text(file);
    unsigned loneLf = line.unixLines || line.dosLines ? 0 : firstLoneLfLine(file);
    if (askEncoding && loneLf != 0)
        return refuse(line, "'%s' is UTF-8 text with LF line ends: use --utf8 --unix to keep both, or --cp437 "
                            "--dos to read its bytes as they are", line.file);
    if (askEncoding)
        return refuse(line, "'%s' is UTF-8 text: use --utf8 to read and write it as UTF-8, or --cp437 to read "
                            "its bytes as code page 437", line.file);
    if (loneLf != 0)
        return refuse(line, "'%s' line %u ends in LF without CR: use --unix to keep LF line ends, or --dos to "
                            "read LF as text", line.file, loneLf);
    return true;
}

bool refuseFault(const CommandLine& line, const TextSurvey& s) {
    char what[96];
    const unsigned c = static_cast<unsigned>(s.faultCharacter);
    switch (s.fault) {
    case TextFault::NotUtf8: std::snprintf(what, sizeof what, "byte 0x%02X is not UTF-8", c); break;
    case TextFault::NoByte: std::snprintf(what, sizeof what, "U+%04X is not in code page 437", c); break;
    case TextFault::ControlGlyph:
        std::snprintf(what, sizeof what, "U+%04X is a control code's symbol in code page 437", c);
        break;
    case TextFault::LongLine: std::snprintf(what, sizeof what, "the line is longer than 255 characters"); break;
    case TextFault::LoneCr: std::snprintf(what, sizeof what, "a CR with no LF after it would be dropped"); break;
    case TextFault::CtrlZ: std::snprintf(what, sizeof what, "a Ctrl-Z would be dropped"); break;
    case TextFault::OtherLineEnd:
        std::snprintf(what, sizeof what, "the line ends in %s, the first line in %s", c == 0x0D ? "CR LF" : "LF alone",
                      c == 0x0D ? "LF alone" : "CR LF");
        break;
    case TextFault::None: return true;
    }
    return refuse(line, "'%s' line %u, column %u: %s, so the file could not be written back as it is", line.file,
                  s.faultLine, s.faultColumn, what);
}

// The checks that need the DOS services: the file opens under its shown
// name, is read whole, has the encoding and line ends asked for, and fits
// in the pool.
bool checkThroughDos(const CommandLine& line) {
    FileHandle handle = openFile(reinterpret_cast<const char*>(startFile.name));
    if (handle == NO_FILE) return refuse(line, "'%s' cannot be opened", line.file);
    ReadOutcome read = readFileBytes(handle, startFile.bytes);
    closeFile(handle);
    if (read == ReadOutcome::Failed) return refuse(line, "'%s' cannot be read", line.file);
    if (read == ReadOutcome::TooLarge) return refuseTooLarge(line);
    if (!checkReading(line)) return false;
    TextSurvey survey = surveyText(startFile.bytes);
    if (survey.fault != TextFault::None) return refuseFault(line, survey);
    if (!survey.fits) return refuseTooLarge(line);
    return true;
}

// Lines that end in LF alone: an LF, and none with a CR before it.
bool writtenWithLf(const FileBytes& file) {
    const uint8_t* begin = file.bytes.data();
    const uint8_t* end = begin + file.bytes.size();
    bool lf = false;
    for (const uint8_t* p = begin; (p = static_cast<const uint8_t*>(std::memchr(p, 0x0A, end - p))); ++p) {
        if (p != begin && p[-1] == 0x0D) return false;
        lf = true;
    }
    return lf;
}

// The kept copy that will be the document: readable and small enough for
// the pool. The editor wrote it in its document's format, so it is read in
// the format it shows: LF line ends as --unix reads them, UTF-8 text (that
// the document can hold) as --utf8 does.
bool checkTextFrom(const CommandLine& line) {
    FileHandle handle = openHostFile(line.textFrom);
    if (handle == NO_FILE) return refuse(line, "the copy '%s' cannot be opened", line.textFrom);
    FileBytes copy;
    ReadOutcome read = readFileBytes(handle, copy);
    closeFile(handle);
    if (read == ReadOutcome::Failed) return refuse(line, "the copy '%s' cannot be read", line.textFrom);
    if (read == ReadOutcome::TooLarge) return refuse(line, "the copy '%s' is too large for the editor", line.textFrom);
    runFormat.lfLineEnds = writtenWithLf(copy);
    if (holdsUtf8Text(copy)) {
        runFormat.encoding = TextEncoding::Utf8;
        if (surveyText(copy).fault != TextFault::None) runFormat.encoding = TextEncoding::Cp437;
    }
    if (!surveyText(copy).fits) return refuse(line, "the copy '%s' is too large for the editor", line.textFrom);
    return true;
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
    "  --dos      read LF as text where no CR comes before it; without --unix\n"
    "             or --dos a FILE holding such an LF is refused\n"
    "  --utf8     for the whole run files are UTF-8: each character is shown\n"
    "             as its code page 437 glyph and written back as it was; a file\n"
    "             holding a character code page 437 lacks, or that the line\n"
    "             rules would change, is not loaded\n"
    "  --cp437    read each byte as its code page 437 character; without\n"
    "             --utf8 or --cp437 a FILE of UTF-8 text outside ASCII is\n"
    "             refused\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

const char COMMAND_FACTS_HELP[] =
    "\n"
    "Files are text with CR LF line ends; CR and Ctrl-Z bytes are dropped when\n"
    "a file is read. A line holds at most 255 characters: a longer one is read\n"
    "as two or more lines, and saved so (--utf8 refuses such a file).\n"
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
                  "usage: %s [--unix | --dos] [--utf8 | --cp437] [+N] [FILE]\n"
                  "       %s --help | --version | --keys | --recover [N]\n",
                  program, program);
    return usage;
}

bool readCommandLine(const char* program, int argc, const char* const argv[], CommandLine& out) {
    out = CommandLine{program, StartAction::Edit, nullptr, 0, false, false, false, false, 0, nullptr};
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
        } else if (option && std::strcmp(a, "--utf8") == 0) {
            out.utf8Text = true;
        } else if (option && std::strcmp(a, "--cp437") == 0) {
            out.cp437Text = true;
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
    if (out.utf8Text && out.cp437Text) return usageError(out, "--utf8 and --cp437 exclude each other");
    return true;
}

bool prepareEditor(const CommandLine& line) {
    // A document of no file is written with LF under --unix, in UTF-8 under
    // --utf8.
    runFormat = DocumentFormat{line.utf8Text ? TextEncoding::Utf8 : TextEncoding::Cp437, line.unixLines};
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
    // Judged before, on these very bytes: they fit and hold what the
    // document can.
    if (startFile.exists) (void)loadFileBytes(startFile.bytes, startFile.name);
    startFile.bytes = FileBytes{};
    if (line.textFrom) (void)takeTextFromCopy(line.textFrom);
    if (line.line > 0) goToLine(line.line);
    refreshText();
    drawStatus();
    placeCursor();
}
