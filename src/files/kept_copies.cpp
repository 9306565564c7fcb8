// The one list of the copies the editor keeps of unsaved text in the state
// directory, and the names that say what each copy is and whose.
//
// Every name starts with the document's full host path, escaped (every byte
// but letters, digits, '.', '-' and '_' as %XX, so that it reads back
// exactly and '@' or '/' never occur), and ends in what the copy is:
//   E@MARK, E@MARK-G   a snapshot of the process MARK (the document it
//                      had after G others it left behind, by New, a load)
//   E.save, E.save2 …  a recovery file
// and a file still being written goes by its temporary name followed by
// "-" and the name it is written for; a copy of a file's old bytes kept
// while the file is written in place never gets another name:
//   .quire-XXXXXX-E@MARK, .quire-XXXXXX-E.save   unfinished writes
//   .quire-XXXXXX-E.old                          old bytes
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/document_copies.h"
#include "files/files.h"
#include "host/dos.h"

namespace {

constexpr char MARK_SEPARATOR = '@';
// Stands first in a name whose path had to lose its start: "...".
constexpr char CUT_MARK[] = "%2E%2E%2E";
constexpr char SEPARATOR_ESCAPED[] = "%2F";
constexpr char OLD_BYTES_SUFFIX[] = ".old";
constexpr char RECOVERY_SUFFIX[] = ".save";
constexpr int64_t OLD_BYTES_LEEWAY_SECONDS = 60;

bool keptAsIs(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool endsWith(const char* begin, const char* end, const char* suffix) {
    size_t n = std::strlen(suffix);
    return static_cast<size_t>(end - begin) >= n && std::memcmp(end - n, suffix, n) == 0;
}

// Where "@DIGITS-DIGITS" or "@DIGITS-DIGITS-DIGITS" ends the text, its
// '@'; else nullptr.
const char* processMarkAt(const char* begin, const char* end) {
    const char* at = end;
    while (at > begin && *(at - 1) != MARK_SEPARATOR) --at;
    if (at == begin) return nullptr;
    const char* p = at;
    for (int group = 0; group < 3; ++group) {
        size_t digits = 0;
        while (p < end && isDigit(*p)) ++p, ++digits;
        if (digits == 0) return nullptr;
        if (p == end) return group > 0 ? at - 1 : nullptr;
        if (*p != '-') return nullptr;
        ++p;
    }
    return nullptr;
}

// The document's path back from its escaped form; false for text that no
// escaping gives.
bool unescape(const char* begin, const char* end, KeptCopy& copy) {
    size_t length = 0;
    for (const char* p = begin; p < end; ++p) {
        char c = *p;
        if (c == '%') {
            if (end - p < 3 || hexValue(p[1]) < 0 || hexValue(p[2]) < 0) return false;
            c = static_cast<char>(hexValue(p[1]) * 16 + hexValue(p[2]));
            p += 2;
        } else if (!keptAsIs(static_cast<unsigned char>(c))) {
            return false;
        }
        if (length + 1 >= sizeof copy.document) return false;
        copy.document[length++] = c;
    }
    copy.document[length] = 0;
    // A path that had to lose its start, or a name of older versions that
    // held the file's name alone, no longer says which file it was.
    std::string escaped(begin, end);
    copy.documentKnown = escaped.rfind(CUT_MARK, 0) != 0 && escaped.find(SEPARATOR_ESCAPED) != std::string::npos;
    return length > 0;
}

// What the name `name` of the state directory says: false for a name that
// is none of a kept copy's.
bool readKeptName(const char* name, KeptCopy& copy) {
    const char* body = name;
    copy.unfinished = false;
    if (isOwnTemporaryName(name)) {
        copy.unfinished = true;
        if (name[TEMPORARY_PREFIX_LENGTH] == 0) {
            // A temporary of an older version: its text, not whose it is.
            copy.kind = CopyKind::Unknown;
            copy.document[0] = 0;
            copy.documentKnown = false;
            return true;
        }
        body = name + TEMPORARY_PREFIX_LENGTH + 1;
    } else if (name[0] == '.') {
        return false;
    }
    const char* end = body + std::strlen(body);
    if (const char* mark = processMarkAt(body, end)) {
        copy.kind = CopyKind::Snapshot;
        char* time = nullptr;
        copy.process = std::strtoul(mark + 1, &time, 10);
        copy.processMarked = *time == '-' ? std::strtoll(time + 1, nullptr, 10) : 0;
        end = mark;
    } else if (copy.unfinished && endsWith(body, end, OLD_BYTES_SUFFIX)) {
        copy.kind = CopyKind::OldBytes;
        copy.unfinished = false;
        end -= sizeof OLD_BYTES_SUFFIX - 1;
    } else if (endsWith(body, end, RECOVERY_SUFFIX)) {
        copy.kind = CopyKind::RecoveryFile;
        end -= sizeof RECOVERY_SUFFIX - 1;
    } else if (end - body > 1 && endsWith(body, end - 1, RECOVERY_SUFFIX) && end[-1] >= '2' && end[-1] <= '9') {
        copy.kind = CopyKind::RecoveryFile;
        end -= sizeof RECOVERY_SUFFIX;
    } else {
        return false;
    }
    return unescape(body, end, copy);
}

struct Listing {
    const char* directory;
    std::vector<KeptCopy>* out;
};

void addCopy(const char* name, int64_t modified, void* context) {
    auto& listing = *static_cast<Listing*>(context);
    KeptCopy copy{};
    if (!readKeptName(name, copy)) return;
    int length = std::snprintf(copy.path, sizeof copy.path, "%s/%s", listing.directory, name);
    if (length <= 0 || length >= static_cast<int>(sizeof copy.path)) return;
    copy.modified = modified;
    copy.processRunning = copy.kind == CopyKind::Snapshot && processMayBeRunning(copy.process, copy.processMarked);
    int64_t fileModified = 0;
    // The save that kept old bytes wrote their file straight after: only a
    // write well after that is a later save, which the old bytes would undo.
    const int64_t leeway = copy.kind == CopyKind::OldBytes ? OLD_BYTES_LEEWAY_SECONDS : 0;
    copy.olderThanFile =
        copy.documentKnown && hostFileModified(copy.document, fileModified) && fileModified > modified + leeway;
    listing.out->push_back(copy);
}

}  // namespace

size_t escapeKeptName(const char* document, char out[KEPT_NAME_MAX + 1]) {
    static const char HEX[] = "0123456789ABCDEF";
    auto width = [](unsigned char c) { return keptAsIs(c) ? size_t{1} : size_t{3}; };
    size_t whole = 0;
    for (const char* p = document; *p; ++p) whole += width(static_cast<unsigned char>(*p));
    size_t length = 0;
    const char* from = document;
    // Where the path is too long for one name its end is kept, the part
    // that tells documents apart, from a character's start on.
    if (whole > KEPT_NAME_MAX) {
        size_t skip = whole - (KEPT_NAME_MAX - (sizeof CUT_MARK - 1)), skipped = 0;
        while (skipped < skip) skipped += width(static_cast<unsigned char>(*from++));
        for (const char* m = CUT_MARK; *m; ++m) out[length++] = *m;
    }
    for (; *from; ++from) {
        auto c = static_cast<unsigned char>(*from);
        if (keptAsIs(c)) {
            out[length++] = static_cast<char>(c);
        } else {
            out[length++] = '%';
            out[length++] = HEX[c >> 4];
            out[length++] = HEX[c & 0x0F];
        }
    }
    out[length] = 0;
    return length;
}

std::string keptName(const char* document) {
    char name[KEPT_NAME_MAX + 1];
    return std::string(name, escapeKeptName(document, name));
}

std::string snapshotFileName(const char* document, unsigned generation) {
    char mark[PROCESS_MARK_SIZE];
    processMark(mark);
    std::string name = keptName(document) + MARK_SEPARATOR + mark;
    return generation == 0 ? name : name + "-" + std::to_string(generation);
}

bool listKeptCopies(std::vector<KeptCopy>& out) {
    static char directory[HOST_PATH_SIZE];
    if (!stateDirectory(directory)) return false;
    Listing listing{directory, &out};
    if (!listHostFiles(directory, addCopy, &listing)) return false;
    std::stable_sort(out.begin(), out.end(), [](const KeptCopy& a, const KeptCopy& b) {
        return a.modified != b.modified ? a.modified > b.modified : std::strcmp(a.path, b.path) < 0;
    });
    return true;
}

void keepOldBytesForSave(FileHandle handle, const char* target) {
    // Named, not made: most saves replace their file and need no copy.
    static char directory[HOST_PATH_SIZE];
    if (!stateDirectoryName(directory)) return;
    keepOldBytesIn(handle, directory, (keptName(target) + OLD_BYTES_SUFFIX).c_str());
}
