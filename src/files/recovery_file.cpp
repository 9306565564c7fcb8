// The recovery file: the document kept when the program must end without
// the user saving it.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/escaped_text.h"
#include "console/termination.h"
#include "editor/editor.h"
#include "files/document_copies.h"
#include "files/files.h"
#include "host/dos.h"
#include "store/line_store.h"

namespace {

constexpr char SUFFIX[] = ".save";
constexpr int MAX_NUMBER = 9;
constexpr int MAX_PLACES = 4;  // beside, working directory, state, temporary

// PathText or FileName as a zero-terminated name.
template <size_t N>
void terminated(const uint8_t (&text)[N], size_t length, char (&out)[N + 1]) {
    if (length > N) length = N;
    length = strnlen(reinterpret_cast<const char*>(text), length);
    std::memcpy(out, text, length);
    out[length] = 0;
}

// The directory part of a host path ("/" for a file at the root).
void directoryOf(const char* path, char out[HOST_PATH_SIZE]) {
    const char* slash = std::strrchr(path, '/');
    size_t length = slash == nullptr ? 0 : static_cast<size_t>(slash - path);
    if (length == 0) length = 1;
    std::memcpy(out, slash == nullptr ? "." : path, length);
    out[length] = 0;
}

const char* lastComponent(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// `directory`/`base`.save, with the number for 2 … 9; false when too long.
bool recoveryName(const char* directory, const char* base, int number, char out[HOST_PATH_SIZE]) {
    const char* separator = std::strcmp(directory, "/") == 0 ? "" : "/";
    int length = number > 1 ? std::snprintf(out, HOST_PATH_SIZE, "%s%s%s%s%d", directory, separator, base, SUFFIX, number)
                            : std::snprintf(out, HOST_PATH_SIZE, "%s%s%s%s", directory, separator, base, SUFFIX);
    return length > 0 && length < static_cast<int>(HOST_PATH_SIZE);
}

// The document written whole in `directory` under the first free name;
// false, leaving nothing there, when it cannot be. `listed`: the directory
// is the state directory, whose temporaries say what they were for.
bool writeIn(const char* directory, const char* base, bool listed, char writtenTo[HOST_PATH_SIZE]) {
    std::string forName = std::string(base) + SUFFIX;
    FileHandle handle = createPrivateFile(directory, listed ? forName.c_str() : nullptr);
    if (handle == NO_FILE) return false;
    bool written = false;
    if (writeDocument(handle)) {
        for (int number = 1; number <= MAX_NUMBER; ++number) {
            if (!recoveryName(directory, base, number, writtenTo)) break;
            PublishResult result = publishFile(handle, writtenTo, false);
            if (result == PublishResult::NameTaken) continue;
            written = result == PublishResult::Published;
            break;
        }
    }
    closeFile(handle);
    return written;
}

struct Places {
    char directory[MAX_PLACES][HOST_PATH_SIZE];
    // In the state directory the name holds the whole path of the
    // document, so that the list of kept copies can say whose it is.
    bool listed[MAX_PLACES];
    int count = 0;

    void add(const char* dir, bool inStateDirectory = false) {
        for (int i = 0; i < count; ++i)
            if (std::strcmp(directory[i], dir) == 0) return;
        if (count == MAX_PLACES) return;
        std::strcpy(directory[count], dir);
        listed[count++] = inStateDirectory;
    }
};

}  // namespace

bool documentIsOneEmptyLine() {
    if (editor.lineCount > 1) return false;
    locateLine(1);
    loadWorkingLine();
    return workingLine.length == 0;
}

bool documentHostPath(char out[HOST_PATH_SIZE]) {
    if (pathAnchor[0] != 0) {
        std::memcpy(out, pathAnchor, std::strlen(pathAnchor) + 1);
        return true;
    }
    char path[sizeof pathText.text + 1];
    terminated(pathText.text, pathText.length, path);
    if (path[0] != 0 && hostPathOf(path, out)) return true;
    char name[sizeof fileName.name + 1];
    terminated(fileName.name, sizeof fileName.name, name);
    return name[0] != 0 && hostPathOf(name, out);
}

RecoveryOutcome writeRecoveryFile(char writtenTo[HOST_PATH_SIZE]) {
    if (!documentModified() || editor.lineCount == 0 || documentIsOneEmptyLine()) return RecoveryOutcome::NotNeeded;
    static Places places;  // 20 KB: kept off a stack that may be short
    places = Places{};
    static char document[HOST_PATH_SIZE], here[HOST_PATH_SIZE], dir[HOST_PATH_SIZE];
    char name[sizeof fileName.name + 1];
    terminated(fileName.name, sizeof fileName.name, name);
    const char* base = name[0] != 0 ? name : "NONAME.DOC";
    std::string listedBase = base;
    if (documentHostPath(document)) {
        base = lastComponent(document);
        listedBase = keptName(document);
        directoryOf(document, dir);
        places.add(dir);
    }
    if (name[0] != 0 && hostPathOf(name, here)) {
        directoryOf(here, dir);
        places.add(dir);
    }
    if (stateDirectory(dir)) places.add(dir, true);
    temporaryDirectory(dir);
    places.add(dir);

    for (int i = 0; i < places.count; ++i)
        if (writeIn(places.directory[i], places.listed[i] ? listedBase.c_str() : base, places.listed[i], writtenTo))
            return RecoveryOutcome::Written;
    writtenTo[0] = 0;
    return RecoveryOutcome::Failed;
}

static_assert(TERMINATION_REPORT_SIZE >= HOST_PATH_SIZE + 128, "the report names a host path");

void reportRecovery(const char* program, char* report) {
    static char name[HOST_PATH_SIZE], shown[TERMINATION_REPORT_SIZE - 128];
    switch (writeRecoveryFile(name)) {
    case RecoveryOutcome::NotNeeded: report[0] = 0; break;
    case RecoveryOutcome::Written:
        // It holds what the snapshot held, and more.
        removeSnapshot();
        escapeControls(name, shown, sizeof shown);
        std::snprintf(report, TERMINATION_REPORT_SIZE, "%s: the document was saved in %s\n", program, shown);
        break;
    case RecoveryOutcome::Failed:
        std::snprintf(report, TERMINATION_REPORT_SIZE,
                      "%s: the document could not be saved anywhere: its changes since the last save are lost\n",
                      program);
        break;
    }
}

// ---- After a crash ----

namespace {

// Where a crash would keep the document, worked out while that is safe.
struct CrashPlace {
    bool directoryKnown;
    char directory[HOST_PATH_SIZE];  // the state directory, perhaps not made yet
    bool nameKnown;
    char name[KEPT_NAME_MAX + 1];    // the document's escaped full path
    // What named the document then: the copy goes under that name only
    // while these still say the same.
    PathText path;
    FileName file;
    char anchor[HOST_PATH_SIZE];
};
CrashPlace crashPlace;

bool sameNaming() {
    return std::memcmp(&crashPlace.path, &pathText, sizeof pathText) == 0 &&
           std::memcmp(&crashPlace.file, &fileName, sizeof fileName) == 0 &&
           std::strcmp(crashPlace.anchor, pathAnchor) == 0;
}

// Appends `text`; async-signal-safe.
void append(char* out, size_t room, size_t& length, const char* text) {
    for (; *text && length + 1 < room; ++text) out[length++] = *text;
    out[length] = 0;
}

// The lines as the store holds them, each followed by the document's line
// end but the last, into the file: nothing but memory is read, nothing
// allocated. False when a write failed.
bool writeStoredLines(SignalSafeFile& file) {
    static uint8_t piece[16 * 1024];
    static uint8_t text[MAX_LINE_LENGTH];
    const bool utf8 = documentFormat.encoding == TextEncoding::Utf8;
    size_t filled = 0;
    const BlockHandle bottom = bottomSentinel();
    BlockHandle line = nextLineLink(topSentinel());
    // A chain that a crash left broken ends the walk, not the process.
    for (unsigned n = 0; line != bottom && line != 0 && n < MAX_POOL_BLOCKS; ++n) {
        // A line's bytes at their widest (three to a character in UTF-8),
        // and its line end.
        if (filled + 3 * MAX_LINE_LENGTH + 2 > sizeof piece) {
            if (!writeFromSignal(file, piece, filled)) return false;
            filled = 0;
        }
        unsigned length = copyStoredLine(line, text);
        for (unsigned i = 0; i < length; ++i) {
            const Utf8Bytes& u = CP437_TEXT_UTF8[text[i]];
            if (!utf8 || text[i] < 0x80) {
                piece[filled++] = text[i];
            } else {
                for (unsigned b = 0; b < u.length; ++b) piece[filled++] = static_cast<uint8_t>(u.bytes[b]);
            }
        }
        line = nextLineLink(line);
        if (line != bottom) {
            if (!documentFormat.lfLineEnds) piece[filled++] = '\r';
            piece[filled++] = '\n';
        }
    }
    return filled == 0 || writeFromSignal(file, piece, filled);
}

}  // namespace

void prepareCrashCopy() {
    crashPlace.directoryKnown = stateDirectoryName(crashPlace.directory);
    static char document[HOST_PATH_SIZE];
    crashPlace.nameKnown = documentHostPath(document);
    if (crashPlace.nameKnown) escapeKeptName(document, crashPlace.name);
    crashPlace.path = pathText;
    crashPlace.file = fileName;
    std::memcpy(crashPlace.anchor, pathAnchor, sizeof pathAnchor);
}

void keepDocumentAfterCrash(const char* program, char* report) {
    report[0] = 0;
    if (!documentModified() || !crashPlace.directoryKnown) return;
    const BlockHandle first = nextLineLink(topSentinel());
    if (editor.lineCount <= 1 && (first == bottomSentinel() || lineLength(first) == 0)) return;
    // Renamed since it was worked out: the file's name alone, which no
    // longer says where the file is, rather than another file's.
    static char name[KEPT_NAME_MAX + 1];
    if (crashPlace.nameKnown && sameNaming()) {
        std::memcpy(name, crashPlace.name, sizeof name);
    } else {
        char field[sizeof fileName.name + 1] = {};
        for (size_t i = 0; i < sizeof fileName.name && fileName.name[i] != 0; ++i)
            field[i] = static_cast<char>(fileName.name[i]);
        escapeKeptName(field[0] != 0 ? field : "NONAME.DOC", name);
    }
    static char forName[KEPT_NAME_MAX + sizeof SUFFIX + 1], path[HOST_PATH_SIZE];
    size_t length = 0;
    append(forName, sizeof forName, length, name);
    append(forName, sizeof forName, length, SUFFIX);
    SignalSafeFile file;
    bool kept = false;
    if (createFileFromSignal(file, crashPlace.directory, forName) && writeStoredLines(file)) {
        for (int number = 1; number <= MAX_NUMBER && !kept; ++number) {
            length = 0;
            append(path, sizeof path, length, crashPlace.directory);
            append(path, sizeof path, length, "/");
            append(path, sizeof path, length, forName);
            if (number > 1) {
                const char digit[2] = {static_cast<char>('0' + number), 0};
                append(path, sizeof path, length, digit);
            }
            PublishResult result = publishFromSignal(file, path);
            if (result == PublishResult::Failed) break;
            kept = result == PublishResult::Published;
        }
    }
    closeFromSignal(file);
    length = 0;
    append(report, TERMINATION_REPORT_SIZE, length, program);
    if (kept) {
        static char shown[HOST_PATH_SIZE];
        escapeControls(path, shown, sizeof shown);
        append(report, TERMINATION_REPORT_SIZE, length, ": the document was saved in ");
        append(report, TERMINATION_REPORT_SIZE, length, shown);
        append(report, TERMINATION_REPORT_SIZE, length, "\n");
    } else {
        append(report, TERMINATION_REPORT_SIZE, length,
               ": the document could not be saved: its changes since the last save are lost\n");
    }
}
