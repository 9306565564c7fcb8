// Drives, current directories, the directory search and process exit, the
// same over every host: what a drive is and which names a directory holds
// are the host's own (dos_host.h).
//
// On POSIX, C: is the host's root and the only drive of the program; tests
// may map further letters to directories of their own. Each drive keeps its
// current directory as host names below its root, so that ".." means the
// directory the user came from and the process's own working directory is
// never changed. Every name is resolved through the names the search shows.
#include "host/dos.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "console/cp437.h"
#include "console/utf8.h"
#include "host/dos_host.h"

uint8_t transferArea[128];

namespace dos_host {
namespace {

inline constexpr int DRIVE_C = 2;
inline constexpr size_t DIRECTORY_TEXT_MAX = 64;

struct DriveState {
    bool ready = false;
    int currentDrive = DRIVE_C;
    Drive drives[DRIVE_COUNT];
};

DriveState driveState;

void startDrives() {
    driveState = DriveState{};
    driveState.ready = true;
    for (int d = 0; d < DRIVE_COUNT; ++d) driveState.drives[d] = hostDriveAtStart(d);
    driveState.currentDrive = hostDriveCurrentAtStart();
}

DriveState& drives() {
    if (!driveState.ready) startDrives();
    return driveState;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool shownForm(const std::string& host, std::string& out) {
    out.clear();
    for (size_t i = 0; i < host.size();) {
        Utf8Char c = decodeUtf8(host.data() + i, host.size() - i);
        if (c.kind != Utf8Char::Kind::Character) return false;
        i += c.length;
        if (c.cp == 0 || c.cp == '\\' || c.cp == '/' || c.cp == ':') return false;
        int b = unicodeToCp437(c.cp);
        if (b <= 0) return false;
        out.push_back(static_cast<char>(b));
    }
    return !out.empty();
}

std::string hostFormOf(const std::string& shown) {
    std::string out;
    for (unsigned char b : shown) out.append(CP437_TEXT_UTF8[b].bytes, CP437_TEXT_UTF8[b].length);
    return out;
}

std::string hostPath(const Place& place, size_t componentCount) {
    std::string path = drives().drives[place.drive].root;
    for (size_t i = 0; i < componentCount && i < place.components.size(); ++i) path += "/" + place.components[i];
    return path.empty() ? "/" : path;
}

std::string hostPath(const Place& place) { return hostPath(place, place.components.size()); }

std::vector<std::string> componentsOf(const std::string& path, size_t from) {
    std::vector<std::string> parts;
    size_t i = from;
    while (i < path.size()) {
        size_t end = path.find('/', i);
        if (end == std::string::npos) end = path.size();
        if (end > i) parts.push_back(path.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

bool hostFileName(const char* name, std::string& path) {
    Place place;
    if (!resolveName(name, place) || place.components.empty()) return false;
    path = hostPath(place);
    return true;
}

bool resolveName(const char* name, Place& out) {
    DriveState& state = drives();
    int drive = state.currentDrive;
    const char* p = name;
    char letter = asciiUpper(p[0]);
    if (letter >= 'A' && letter <= 'Z' && p[1] == ':') {
        drive = letter - 'A';
        p += 2;
    }
    if (!state.drives[drive].present || *p == 0) return false;
    out.drive = drive;
    out.components = isSeparator(*p) ? std::vector<std::string>() : state.drives[drive].current;
    while (*p) {
        while (isSeparator(*p)) ++p;
        const char* start = p;
        while (*p && !isSeparator(*p)) ++p;
        std::string part(start, p);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (out.components.empty()) return false;
            out.components.pop_back();
            continue;
        }
        out.components.push_back(hostNameFor(hostPath(out), part, nullptr));
    }
    return true;
}

namespace {

// The directory text of a place as getCurrentDirectory() gives it: the
// components as the search shows them, and where that takes more than 64
// bytes, aliases for as many components as it takes, from the outermost in.
// False when even that is too long or a component has no name to show.
bool directoryText(const Place& place, std::string& out) {
    std::vector<std::string> shown(place.components.size());
    size_t length = shown.empty() ? 0 : shown.size() - 1;
    for (size_t i = 0; i < place.components.size(); ++i) {
        const std::string& host = place.components[i];
        std::vector<ListedEntry> entries;
        if (!knownShownName(hostPath(place, i), host, shown[i]) && listDirectory(hostPath(place, i), entries, false)) {
            auto e = std::find_if(entries.begin(), entries.end(), [&](const ListedEntry& x) { return x.host == host; });
            if (e != entries.end()) shown[i] = e->shown;
        }
        // A directory that cannot be read still lets its own names through.
        if (shown[i].empty() && !(shownForm(host, shown[i]) && shown[i].size() <= SHOWN_NAME_MAX)) return false;
        length += shown[i].size();
    }
    for (size_t i = 0; i < shown.size() && length > DIRECTORY_TEXT_MAX; ++i) {
        std::string alias = shortNameFor(hostPath(place, i), place.components[i]);
        if (alias.empty() || alias.size() >= shown[i].size()) continue;
        length -= shown[i].size() - alias.size();
        shown[i] = alias;
    }
    if (length > DIRECTORY_TEXT_MAX) return false;
    out.clear();
    for (size_t i = 0; i < shown.size(); ++i) {
        if (i > 0) out += '\\';
        out += shown[i];
    }
    return true;
}

struct FoundEntry {
    uint8_t attributes;
    std::string name;
};

struct Search {
    std::vector<FoundEntry> found;
    size_t next = 0;
};

Search search;

bool lessByName(const FoundEntry& a, const FoundEntry& b) {
    size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
        char x = asciiUpper(a.name[i]), y = asciiUpper(b.name[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

// DOS wildcards: '?' one character, '*' any run; "*.*" matches every name.
bool matchesPattern(const char* pattern, const char* name) {
    if (std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0) return true;
    if (*pattern == 0) return *name == 0;
    if (*pattern == '*') return matchesPattern(pattern + 1, name) || (*name && matchesPattern(pattern, name + 1));
    if (*name == 0) return false;
    bool same = *pattern == '?' || asciiUpper(*pattern) == asciiUpper(*name);
    return same && matchesPattern(pattern + 1, name + 1);
}

// Plain and read-only entries always match; hidden, system and directory
// entries only when the mask holds their bits.
bool matchesMask(uint8_t entryAttributes, uint8_t mask) {
    uint8_t special = entryAttributes & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY);
    return (special & ~mask) == 0;
}

bool deliverNext() {
    if (search.next >= search.found.size()) return false;
    const FoundEntry& e = search.found[search.next++];
    transferArea[TRANSFER_ATTRIBUTE] = e.attributes;
    std::memset(transferArea + TRANSFER_NAME, 0, SHOWN_NAME_MAX + 1);
    std::memcpy(transferArea + TRANSFER_NAME, e.name.data(), std::min(e.name.size(), SHOWN_NAME_MAX));
    return true;
}

}  // namespace
}  // namespace dos_host

using namespace dos_host;

int getCurrentDrive() { return drives().currentDrive; }

// A drive that cannot be listed (an empty card reader, a share that is
// gone) is refused as one that is not there.
void selectDrive(int drive) {
    if (drive < 0 || drive >= DRIVE_COUNT || !drives().drives[drive].present) return;
    if (mayList(hostPath(Place{drive, {}}))) drives().currentDrive = drive;
}

bool getCurrentDirectory(char out[65]) {
    out[0] = 0;
    Place place{drives().currentDrive, drives().drives[drives().currentDrive].current};
    std::string text;
    if (!directoryText(place, text)) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

namespace {

// A directory is entered only where it can be listed (a dialog that lists
// nothing, not even "..", would leave no way back out) and named.
bool mayEnter(const Place& place) {
    std::string text;
    return mayList(hostPath(place)) && directoryText(place, text);
}

}  // namespace

void changeDirectory(const char* name) {
    Place place;
    if (resolveName(name, place) && mayEnter(place)) drives().drives[place.drive].current = place.components;
}

bool enterHostDirectory(const char* hostDir) {
    Place place;
    if (!placeOfHostDirectory(hostDir, place.drive, place.components)) return false;
    if (place.drive < 0 || place.drive >= DRIVE_COUNT || !drives().drives[place.drive].present) return false;
    if (!mayEnter(place)) return false;
    drives().drives[place.drive].current = place.components;
    drives().currentDrive = place.drive;
    return true;
}

bool shownNameFor(const char* hostName, uint8_t name[13]) {
    const Drive& drive = drives().drives[drives().currentDrive];
    std::string dirPath = hostPath(Place{drives().currentDrive, drive.current});
    std::vector<ListedEntry> entries;
    listDirectory(dirPath, entries, false);
    std::string shown;
    auto e = std::find_if(entries.begin(), entries.end(), [&](const ListedEntry& x) { return x.host == hostName; });
    if (e != entries.end())
        shown = e->shown;
    else if (!shownForm(hostName, shown) || shown.size() > SHOWN_NAME_MAX)
        return false;
    if (hostNameFor(dirPath, shown, nullptr) != hostName) return false;
    std::memset(name, 0, SHOWN_NAME_MAX + 1);
    std::memcpy(name, shown.data(), shown.size());
    return true;
}

namespace {

// Every listable entry of a directory as a search sees it, in search order;
// a search is this list filtered, which keeps the order.
void readFoundEntries(const std::string& dirPath, std::vector<FoundEntry>& out) {
    std::vector<ListedEntry> entries;
    // A directory that cannot be read (or is gone) lists nothing.
    listDirectory(dirPath, entries, true);
    out.clear();
    out.reserve(entries.size());
    for (ListedEntry& e : entries) {
        // A save or a copy in the making, or what a killed one left: not
        // the user's file.
        if (!e.directory && isOwnTemporaryName(e.host.c_str())) continue;
        out.push_back({e.attributes, std::move(e.shown)});
    }
    // Host order often is search order already; otherwise the names are
    // sorted by their upper-case forms, made once, and then by themselves,
    // which is lessByName's order.
    if (std::is_sorted(out.begin(), out.end(), lessByName)) return;
    std::vector<std::string> upper(out.size());
    std::vector<uint32_t> order(out.size());
    for (uint32_t i = 0; i < out.size(); ++i) {
        upper[i] = out[i].name;
        for (char& c : upper[i]) c = asciiUpper(c);
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        int c = upper[a].compare(upper[b]);
        return c != 0 ? c < 0 : out[a].name < out[b].name;
    });
    std::vector<FoundEntry> sorted;
    sorted.reserve(out.size());
    for (uint32_t i : order) sorted.push_back(std::move(out[i]));
    out = std::move(sorted);
}

struct DirectorySnapshot {
    bool held = false;
    bool taken = false;
    std::string dirPath;
    std::vector<FoundEntry> entries;
};

DirectorySnapshot snapshot;

// The entries of `dirPath`: read now, unless a held snapshot has them.
const std::vector<FoundEntry>& foundEntriesOf(const std::string& dirPath, std::vector<FoundEntry>& scratch) {
    if (!snapshot.held) {
        readFoundEntries(dirPath, scratch);
        return scratch;
    }
    if (!snapshot.taken || snapshot.dirPath != dirPath) {
        readFoundEntries(dirPath, snapshot.entries);
        snapshot.dirPath = dirPath;
        snapshot.taken = true;
    }
    return snapshot.entries;
}

}  // namespace

void beginDirectorySnapshot() {
    snapshot = DirectorySnapshot{};
    snapshot.held = true;
}

void endDirectorySnapshot() { snapshot = DirectorySnapshot{}; }

bool findFirst(const char* pattern, uint8_t attributes) {
    search = Search{};
    const Drive& drive = drives().drives[drives().currentDrive];
    Place place{drives().currentDrive, drive.current};
    std::vector<FoundEntry> scratch;
    // A directory that cannot be read (or is gone) still offers the way out.
    for (const FoundEntry& e : foundEntriesOf(hostPath(place), scratch))
        if (matchesMask(e.attributes, attributes) && matchesPattern(pattern, e.name.c_str())) search.found.push_back(e);
    if (!place.components.empty() && (attributes & FILE_DIRECTORY)) {
        for (const char* dots : {"..", "."})
            if (matchesPattern(pattern, dots)) search.found.insert(search.found.begin(), {FILE_DIRECTORY, dots});
    }
    return deliverNext();
}

bool findNext() { return deliverNext(); }

bool isOwnTemporaryName(const char* name) {
    constexpr char PREFIX[] = ".quire-";
    for (size_t i = 0; i < sizeof PREFIX - 1; ++i)
        if (name[i] != PREFIX[i]) return false;
    for (size_t i = sizeof PREFIX - 1; i < TEMPORARY_PREFIX_LENGTH; ++i) {
        char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return name[TEMPORARY_PREFIX_LENGTH] == 0 || name[TEMPORARY_PREFIX_LENGTH] == '-';
}

FileHandle openFile(const char* name) {
    std::string path;
    if (!hostFileName(name, path)) return NO_FILE;
    return openHostFile(path.c_str());
}

FileHandle createFile(const char* name) {
    std::string target;
    if (!hostFileName(name, target)) return NO_FILE;
    return createHostFile(target.c_str());
}

bool hostPathOf(const char* name, char out[HOST_PATH_SIZE]) {
    std::string path;
    if (!hostFileName(name, path) || path.size() >= HOST_PATH_SIZE) return false;
    path.copy(out, path.size());
    out[path.size()] = 0;
    return true;
}

void printMessage(const char* text) {
    const char* end = std::strchr(text, '$');
    size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
    consoleFarewell(reinterpret_cast<const uint8_t*>(text), length);
}

void terminate() { consoleExit(0); }

void mapDriveForTests(char letter, const char* dir) {
    char upper = asciiUpper(letter);
    if (upper < 'C' || upper > 'Z') return;
    DriveState& state = drives();
    int drive = upper - 'A';
    state.drives[drive] = Drive{};
    if (!dir) {
        state.drives[drive] = hostDriveAtStart(drive);
        if (!state.drives[drive].present && state.currentDrive == drive) state.currentDrive = DRIVE_C;
        return;
    }
    state.drives[drive].present = true;
    state.drives[drive].root = hostRootOf(dir);
}

void resetDosForTests() {
    startDrives();
    forgetNames();
    forgetClearedDirectories();
    search = Search{};
}
