// The idle snapshot: a copy of the document taken when the user pauses, so
// that a process killed without warning loses seconds of work at most.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/editor.h"
#include "files/document_copies.h"
#include "files/files.h"
#include "host/dos.h"
#include "store/line_store.h"

namespace {

constexpr size_t NAME_BYTES_MAX = 255;  // the longest file name
constexpr char MARK_SEPARATOR = '@';
// Stands first in a name whose path had to lose its start: "...".
constexpr char CUT_MARK[] = "%2E%2E%2E";

char snapshotPath[HOST_PATH_SIZE];  // this process's snapshot, or empty
uint64_t snapshotChanges = 0;       // the store's change count it holds

bool keptAsIs(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// The file name of a snapshot: the document's path with every byte but
// letters, digits, '.', '-' and '_' written %XX, so that it reads back
// exactly, then '@' and the process's mark. Where the path is too long for
// one name its end is kept, the part that tells documents apart.
std::string snapshotName(const char* document, const char* mark) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char* p = document; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (keptAsIs(c)) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += HEX[c >> 4];
            escaped += HEX[c & 0x0F];
        }
    }
    const size_t room = NAME_BYTES_MAX - 1 - std::strlen(mark);
    if (escaped.size() > room) {
        size_t cut = escaped.size() - (room - (sizeof CUT_MARK - 1));
        // Never inside a %XX: a '%' only ever starts one.
        while (cut < escaped.size() && (escaped[cut - 1] == '%' || escaped[cut - 2] == '%')) ++cut;
        escaped = CUT_MARK + escaped.substr(cut);
    }
    return escaped + MARK_SEPARATOR + mark;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The document's path back from a snapshot's file name; false for a name
// that is no snapshot's.
bool documentOf(const char* name, char out[HOST_PATH_SIZE]) {
    const char* separator = std::strrchr(name, MARK_SEPARATOR);
    if (separator == nullptr || name[0] == '.') return false;
    const char* mark = separator + 1;
    size_t digits = std::strspn(mark, "0123456789");
    if (digits == 0 || mark[digits] != '-' || std::strspn(mark + digits + 1, "0123456789") == 0 ||
        mark[digits + 1 + std::strspn(mark + digits + 1, "0123456789")] != 0)
        return false;
    size_t length = 0;
    for (const char* p = name; p < separator; ++p) {
        char c = *p;
        if (c == '%') {
            if (separator - p < 3 || hexValue(p[1]) < 0 || hexValue(p[2]) < 0) return false;
            c = static_cast<char>(hexValue(p[1]) * 16 + hexValue(p[2]));
            p += 2;
        } else if (!keptAsIs(static_cast<unsigned char>(c))) {
            return false;
        }
        if (length + 1 >= HOST_PATH_SIZE) return false;
        out[length++] = c;
    }
    out[length] = 0;
    return length > 0;
}

// Writes the snapshot and makes it the process's one; false when it could
// not be written whole.
bool writeSnapshot() {
    static char directory[HOST_PATH_SIZE], document[HOST_PATH_SIZE], path[HOST_PATH_SIZE];
    char mark[PROCESS_MARK_SIZE];
    if (!stateDirectory(directory) || !documentHostPath(document)) return false;
    processMark(mark);
    int length = std::snprintf(path, sizeof path, "%s/%s", directory, snapshotName(document, mark).c_str());
    if (length <= 0 || length >= static_cast<int>(sizeof path)) return false;
    FileHandle handle = createPrivateFile(directory);
    if (handle == NO_FILE) return false;
    bool written = writeDocument(handle) && publishFile(handle, path, true) == PublishResult::Published;
    closeFile(handle);
    if (!written) return false;
    // The document was renamed (loaded, written to another name) since the
    // last one: that one is older than this.
    if (snapshotPath[0] != 0 && std::strcmp(snapshotPath, path) != 0) (void)removeHostFile(snapshotPath);
    std::strcpy(snapshotPath, path);
    return true;
}

struct Listing {
    const char* directory;
    std::vector<SnapshotEntry>* out;
};

void addEntry(const char* name, int64_t modified, void* context) {
    auto& listing = *static_cast<Listing*>(context);
    SnapshotEntry entry{};
    if (!documentOf(name, entry.document)) return;
    int length = std::snprintf(entry.path, sizeof entry.path, "%s/%s", listing.directory, name);
    if (length <= 0 || length >= static_cast<int>(sizeof entry.path)) return;
    entry.modified = modified;
    listing.out->push_back(entry);
}

}  // namespace

void takeSnapshot() {
    if (!documentModified() || (snapshotPath[0] != 0 && lineStoreChanges() == snapshotChanges)) return;
    // The hook may run while a dialog waits for a key, between the steps of
    // a command: what the walk through the document changes goes back.
    const WorkingLine line = workingLine;
    const LinePosition position = linePosition;
    const uint64_t changes = lineStoreChanges();
    if (!documentIsOneEmptyLine() && writeSnapshot()) snapshotChanges = changes;
    workingLine = line;
    restoreLinePosition(position);
}

void removeSnapshot() {
    if (snapshotPath[0] == 0) return;
    (void)removeHostFile(snapshotPath);
    snapshotPath[0] = 0;
}

bool listSnapshots(std::vector<SnapshotEntry>& out) {
    static char directory[HOST_PATH_SIZE];
    if (!stateDirectory(directory)) return false;
    Listing listing{directory, &out};
    if (!listHostFiles(directory, addEntry, &listing)) return false;
    std::stable_sort(out.begin(), out.end(), [](const SnapshotEntry& a, const SnapshotEntry& b) {
        return a.modified != b.modified ? a.modified > b.modified : std::strcmp(a.path, b.path) < 0;
    });
    return true;
}
