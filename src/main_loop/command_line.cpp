// The command line. FILE is looked at on the host first, where the reasons
// for a refusal can still be told (errno), and then through the DOS services,
// as the Load dialog would reach it: its directory entered, its shown name
// adopted, its size counted against the pool.
#include "main_loop/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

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

[[gnu::format(printf, 2, 3)]] bool refuse(const CommandLine& line, const char* format, ...) {
    std::fprintf(stderr, "%s: ", line.program);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return false;
}

bool usageError(const CommandLine& line, const char* what, const char* argument) {
    std::fprintf(stderr, "%s: %s '%s'\n", line.program, what, argument);
    std::fputs(commandUsage(line.program), stderr);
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

// FILE split at its last '/': the directory ("." when it names none, "/"
// for the root) and the name in it.
struct SplitName {
    std::string dir;
    std::string base;
};
SplitName splitFile(const std::string& file) {
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return {std::string(1, '.'), file};
    return {slash == 0 ? std::string(1, '/') : file.substr(0, slash), file.substr(slash + 1)};
}

// Looks at FILE on the host: what it is, whether it can be read, and for a
// new file whether its directory is there.
bool checkOnHost(const CommandLine& line, const std::string& dir, bool& exists) {
    struct stat st {};
    if (stat(line.file, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return refuse(line, "'%s' is a directory", line.file);
        if (!S_ISREG(st.st_mode)) return refuse(line, "'%s' is not a regular file", line.file);
        // Non-blocking: a file swapped for a FIFO meanwhile cannot hold us up.
        int fd = open(line.file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return refuse(line, "'%s' cannot be read: %s", line.file, std::strerror(errno));
        close(fd);
        exists = true;
        return true;
    }
    int why = errno;
    struct stat dirStat {};
    if ((why == ENOENT || why == ENOTDIR) && !(stat(dir.c_str(), &dirStat) == 0 && S_ISDIR(dirStat.st_mode)))
        return refuse(line, "'%s': there is no directory '%s'", line.file, dir.c_str());
    if (why != ENOENT) return refuse(line, "'%s' cannot be read: %s", line.file, std::strerror(why));
    exists = false;
    return true;
}

bool enterDirectoryOf(const CommandLine& line, const std::string& dir) {
    if (enterHostDirectory(dir.c_str())) return true;
    if (access(dir.c_str(), R_OK | X_OK) != 0)
        return refuse(line, "'%s': the directory '%s' cannot be listed: %s", line.file, dir.c_str(),
                      std::strerror(errno));
    return refuse(line, "'%s': the path of '%s' is too long to show, even with short names", line.file, dir.c_str());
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
    const char* why = s.fault == TextFault::NotUtf8 ? "is not UTF-8"
                      : s.fault == TextFault::ControlGlyph ? "is a control code's symbol in code page 437"
                                                           : "is not in code page 437";
    const char* what = s.fault == TextFault::NotUtf8 ? "byte 0x%02X" : "U+%04X";
    char character[16];
    std::snprintf(character, sizeof character, what, static_cast<unsigned>(s.faultCharacter));
    return refuse(line, "'%s' line %u, column %u: %s %s, so the file could not be written back as it is",
                  line.file, s.faultLine, s.faultColumn, character, why);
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
    "current directory.\n"
    "\n"
    "  FILE       open FILE (relative or absolute) as F3 would: its directory\n"
    "             becomes current, its name (or short alias) the file name.\n"
    "             A FILE that does not exist yet is an empty document that\n"
    "             F2 creates. Files are text with CR LF line ends.\n"
    "  +N         put the cursor on line N (the last line if there are fewer)\n"
    "  --unix     for the whole run an LF ends a line, CR or not, and each file\n"
    "             is written back with the line ends it had (a new one: LF)\n"
    "  --dos      read FILE as the format says even if an LF has no CR before\n"
    "             it (LF is then text); without --unix or --dos such a file\n"
    "             is refused\n"
    "  --utf8     for the whole run files are UTF-8: each character is shown\n"
    "             as its code page 437 glyph and written back as it was; a file\n"
    "             holding a character code page 437 lacks is not loaded\n"
    "  --cp437    files are code page 437 bytes, as they are; without --utf8\n"
    "             or --cp437 a FILE of UTF-8 text outside ASCII is refused\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

const char* commandUsage(const char* program) {
    static char usage[256];
    std::snprintf(usage, sizeof usage,
                  "usage: %s [--unix | --dos] [--utf8 | --cp437] [+N] [FILE]\n"
                  "       %s --help | --version | --keys | --recover\n",
                  program, program);
    return usage;
}

bool readCommandLine(const char* program, int argc, const char* const argv[], CommandLine& out) {
    out = CommandLine{program, StartAction::Edit, nullptr, 0, false, false, false, false};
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
            if (!match) return usageError(out, "unknown option", a);
            if (argc != 2) return usageError(out, "this option stands alone:", a);
            out.action = match->action;
        } else if (!optionsEnded && a[0] == '+') {
            if (!lineNumberOf(a + 1, out.line)) return usageError(out, "not a line number:", a);
        } else if (out.file) {
            std::fprintf(stderr, "%s: one file at a time: '%s' and '%s' were given\n", program, out.file, a);
            return false;
        } else {
            out.file = a;
        }
    }
    if (out.unixLines && out.dosLines) {
        std::fprintf(stderr, "%s: --unix and --dos exclude each other\n", program);
        return false;
    }
    if (out.utf8Text && out.cp437Text) {
        std::fprintf(stderr, "%s: --utf8 and --cp437 exclude each other\n", program);
        return false;
    }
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
    SplitName split = splitFile(line.file);
    if (!checkOnHost(line, split.dir, startFile.exists) || !enterDirectoryOf(line, split.dir)) return false;
    if (!shownNameFor(split.base.c_str(), startFile.name)) {
        if (startFile.exists) return refuse(line, "'%s' has no name the editor can use", line.file);
        return refuse(line, "'%s': a new file's name must be at most 12 characters of code page 437, and no "
                            "other file's short name",
                      line.file);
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
    if (line.line > 0) goToLine(line.line);
    refreshText();
    drawStatus();
    placeCursor();
}
