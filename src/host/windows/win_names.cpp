// The Win32 host's names and places: the real drives, and the names the
// file system itself gives.
//
// An entry whose own name fits the editor's 12 bytes of code page 437 goes
// by it; any other goes by its 8.3 short name, which the file system keeps
// unique in its directory and resolves in every path. An entry with neither
// (a volume that makes no short names) cannot be named and is not listed.
// Windows matches names without regard to case, so every name the editor
// passes back reaches the entry it was listed for.
#include <algorithm>
#include <cstring>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/windows/win_paths.h"

using namespace win_host;

namespace dos_host {
namespace {

bool isDots(const wchar_t* name) { return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)); }

// The name the editor shows for a found entry: its own where that fits,
// else its short name. False when it has neither.
bool shownNameOf(const WIN32_FIND_DATAW& found, std::string& shown) {
    if (shownForm(utf8Of(found.cFileName, wcslen(found.cFileName)), shown) && shown.size() <= SHOWN_NAME_MAX)
        return true;
    const wchar_t* alternate = found.cAlternateFileName;
    if (alternate[0] != 0 && shownForm(utf8Of(alternate, wcslen(alternate)), shown) &&
        shown.size() <= SHOWN_NAME_MAX)
        return true;
    shown.clear();
    return false;
}

uint8_t attributesOf(const WIN32_FIND_DATAW& found) {
    DWORD a = found.dwFileAttributes;
    bool directory = a & FILE_ATTRIBUTE_DIRECTORY;
    uint8_t out = directory ? FILE_DIRECTORY : 0;
    if (a & FILE_ATTRIBUTE_HIDDEN) out |= FILE_HIDDEN;
    if (a & FILE_ATTRIBUTE_SYSTEM) out |= FILE_SYSTEM;
    // On a directory the flag says nothing about writing in it.
    if (!directory && (a & FILE_ATTRIBUTE_READONLY)) out |= FILE_READ_ONLY;
    return out;
}

// The entry `name` (its own or its short name) of the directory `dirPath`.
bool findEntry(const std::string& dirPath, const std::string& name, WIN32_FIND_DATAW& found) {
    // Wildcards would make the lookup a search; no entry has them.
    if (name.empty() || name.find_first_of("*?") != std::string::npos) return false;
    HANDLE h = FindFirstFileExW(winPathIn(dirPath, wideOf(name)).c_str(), FindExInfoStandard, &found,
                                FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return !isDots(found.cFileName);
}

std::string longHostPath(const std::string& path) {
    std::wstring w = winPath(path);
    DWORD n = GetLongPathNameW(w.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::wstring out(n, L'\0');
    n = GetLongPathNameW(w.c_str(), out.data(), n);
    if (n == 0 || n >= out.size()) return {};
    out.resize(n);
    return hostPathOfWide(out);
}

int driveOf(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return -1;
    char c = path[0];
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    return -1;
}

}  // namespace

bool listDirectory(const std::string& dirPath, std::vector<ListedEntry>& out, bool) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(winPathIn(dirPath, L"*").c_str(), FindExInfoStandard, &found, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        std::string shown;
        if (isDots(found.cFileName) || !shownNameOf(found, shown)) continue;
        bool directory = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        out.push_back({utf8Of(found.cFileName, wcslen(found.cFileName)), shown, directory, attributesOf(found)});
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
}

std::string hostNameFor(const std::string& dirPath, const std::string& shown, std::string* canonical) {
    if (canonical) canonical->clear();
    WIN32_FIND_DATAW found;
    if (findEntry(dirPath, hostFormOf(shown), found)) {
        if (canonical) shownNameOf(found, *canonical);
        return utf8Of(found.cFileName, wcslen(found.cFileName));
    }
    return hostFormOf(shown);
}

std::string shortNameFor(const std::string& dirPath, const std::string& host) {
    WIN32_FIND_DATAW found;
    std::string shortName;
    if (!findEntry(dirPath, host, found)) return {};
    // No short name of its own: the name is a short name already.
    const wchar_t* name = found.cAlternateFileName[0] != 0 ? found.cAlternateFileName : found.cFileName;
    if (!shownForm(utf8Of(name, wcslen(name)), shortName) || shortName.size() > SHOWN_NAME_MAX) return {};
    return shortName;
}

bool knownShownName(const std::string& dirPath, const std::string& host, std::string& shown) {
    WIN32_FIND_DATAW found;
    shown.clear();
    return findEntry(dirPath, host, found) && shownNameOf(found, shown);
}

void forgetNames() {}

// Every letter may name a drive: one plugged in later is there when it is
// chosen, and choosing one that is not there (or cannot be listed) changes
// nothing.
Drive hostDriveAtStart(int drive) {
    Drive d;
    if (drive < 0 || drive >= DRIVE_COUNT) return d;
    d.present = true;
    d.root = std::string(1, static_cast<char>('A' + drive)) + ":";
    if (!(GetLogicalDrives() & (1u << drive))) return d;
    // The drive's own current directory, which Windows keeps for the
    // process's drive and for drives named in the environment.
    std::string current = fullHostPath(d.root);
    std::string real = longHostPath(current);
    if (driveOf(real) == drive) d.current = componentsOf(real, 2);
    return d;
}

int hostDriveCurrentAtStart() {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    int drive = n > 0 && n < MAX_PATH ? driveOf(hostPathOfWide(std::wstring(buffer, n))) : -1;
    // A working directory on a network share has no drive: C: then.
    return drive >= 0 ? drive : 2;
}

bool placeOfHostDirectory(const char* hostDir, int& drive, std::vector<std::string>& components) {
    std::string real = longHostPath(fullHostPath(hostDir));
    DWORD a = real.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(winPath(real).c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return false;
    drive = driveOf(real);
    if (drive < 0) return false;
    components = componentsOf(real, 2);
    return true;
}

std::string hostRootOf(const char* dir) {
    std::string full = fullHostPath(dir);
    std::string real = longHostPath(full);
    std::string root = real.empty() ? full : real;
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}

bool mayList(const std::string& path) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(winPathIn(path, L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    FindClose(h);
    return true;
}

}  // namespace dos_host

using namespace dos_host;

bool splitHostName(const char* path, char directory[HOST_PATH_SIZE], char name[HOST_PATH_SIZE]) {
    std::string p = path, dir, base;
    size_t cut = p.find_last_of("/\\");
    bool onDrive = driveOf(p) >= 0;
    if (cut == std::string::npos) {
        // "D:notes" names an entry of D:'s own current directory.
        dir = onDrive ? p.substr(0, 2) : std::string(".");
        base = onDrive ? p.substr(2) : p;
    } else {
        // The root keeps its separator: "C:\" and "\" are roots, "C:" is not.
        bool root = cut == 0 || (onDrive && cut == 2);
        dir = p.substr(0, root ? cut + 1 : cut);
        base = p.substr(cut + 1);
    }
    if (dir.size() >= HOST_PATH_SIZE || base.size() >= HOST_PATH_SIZE) return false;
    std::memcpy(directory, dir.c_str(), dir.size() + 1);
    std::memcpy(name, base.c_str(), base.size() + 1);
    return true;
}

HostFileKind lookAtHostFile(const char* path, const char* directory, const char** reason) {
    *reason = nullptr;
    std::wstring w = winPath(fullHostPath(path));
    DWORD a = GetFileAttributesW(w.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return HostFileKind::Directory;
    // Opening it is the one sure test, and tells devices (NUL, CON) apart.
    HANDLE h = CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        bool disk = GetFileType(h) == FILE_TYPE_DISK;
        CloseHandle(h);
        return disk ? HostFileKind::Readable : HostFileKind::Special;
    }
    DWORD error = GetLastError();
    if (a == INVALID_FILE_ATTRIBUTES &&
        (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY)) {
        DWORD dirAttributes = GetFileAttributesW(winPath(fullHostPath(directory)).c_str());
        if (dirAttributes == INVALID_FILE_ATTRIBUTES) return HostFileKind::NoDirectory;
        if (!(dirAttributes & FILE_ATTRIBUTE_DIRECTORY)) return HostFileKind::NotADirectory;
        if (error == ERROR_FILE_NOT_FOUND) return HostFileKind::Missing;
    }
    *reason = errorText(error);
    return HostFileKind::Unreadable;
}

const char* whyUnlistable(const char* directory) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(winPathIn(fullHostPath(directory), L"*").c_str(), FindExInfoBasic, &found,
                                FindExSearchNameMatch, nullptr, 0);
    if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        return nullptr;
    }
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? nullptr : errorText(error);
}
