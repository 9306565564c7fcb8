// Where the program keeps files of its own on Windows: %LOCALAPPDATA%\quire,
// the user's own local application data, and the temporary directory.
#include <cstdio>
#include <ctime>
#include <string>

#include "host/bounded_text.h"
#include "host/dos.h"
#include "host/windows/win_paths.h"

using namespace win_host;

namespace {

// A path that does not fit is refused, not cut short, and `out` is then left untouched.
bool copyOut(const std::string& path, char out[HOST_PATH_SIZE]) {
    if (path.size() >= HOST_PATH_SIZE) return false;
    path.copy(out, path.size());
    out[path.size()] = 0;
    return true;
}

std::string environment(const wchar_t* name) {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    if (n == 0) return {};
    // On success the call returns the length without the terminator; when the buffer is too small
    // it returns the size needed, terminator included. So 259 characters still fit here, and 260
    // give 261 and take the second call.
    if (n < MAX_PATH) return hostPathOfWide(std::wstring(buffer, n));
    std::wstring long_(n, L'\0');
    n = GetEnvironmentVariableW(name, long_.data(), n);
    long_.resize(n);
    return hostPathOfWide(long_);
}

// Wants a drive and a separator: "C:/Temp" passes, while "C:", "C:notes" and the share
// "//server/dir" do not.
bool absolute(const std::string& path) { return path.size() >= 3 && path[1] == ':' && path[2] == '/'; }

// Stops at three characters so that the root "C:/" keeps its separator, without which absolute()
// would reject it.
std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 3 && path.back() == '/') path.pop_back();
    return path;
}

bool isDirectory(const std::string& path) {
    DWORD a = GetFileAttributesW(winPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool stateDirectoryName(std::string& dir) {
    std::string base = environment(L"LOCALAPPDATA");
    if (!absolute(base)) return false;
    dir = withoutTrailingSeparator(base) + "/quire";
    return true;
}

HANDLE handleOf(const SignalSafeFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

}  // namespace

// The folder inherits its security from the user's profile, which others
// cannot read.
bool stateDirectory(char out[HOST_PATH_SIZE]) {
    std::string dir;
    if (!stateDirectoryName(dir)) return false;
    // The second look covers another process making the folder between the first look and the
    // create call. Only the last level is created, so the base directory must exist already.
    if (!isDirectory(dir) && !CreateDirectoryW(winPath(dir).c_str(), nullptr) && !isDirectory(dir)) return false;
    return copyOut(dir, out);
}

// Works out the name without creating the folder or looking at the disk, unlike stateDirectory().
bool stateDirectoryName(char out[HOST_PATH_SIZE]) {
    std::string dir;
    return stateDirectoryName(dir) && copyOut(dir, out);
}

// ---- For the crash filter (Windows has no signals): nothing below
// allocates, so that a broken heap does not stop the document being kept ----

namespace {

bool isDirectoryFixed(const wchar_t* path) {
    DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes `directory` and those above it that are missing.
bool makeDirectoriesFromCrash(const char* directory) {
    // Static, so the buffer takes no stack in a crashed process; calls must therefore not overlap.
    static wchar_t path[FIXED_WIN_PATH_SIZE];
    if (!winPathInto(directory, path)) return false;
    if (isDirectoryFixed(path)) return true;
    // Past the drive's root, plain or after the \\?\ prefix.
    size_t first = path[0] == L'\\' && path[1] == L'\\' ? 7 : 3;
    // Cuts the path at each separator in turn and creates that much of it: "C:\a\b\c" gives
    // "C:\a", then "C:\a\b". Failures are ignored because levels that exist fail too; the last
    // create and check decide.
    for (size_t i = first; path[i] != 0; ++i) {
        if (path[i] != L'\\') continue;
        path[i] = 0;
        CreateDirectoryW(path, nullptr);
        path[i] = L'\\';
    }
    return CreateDirectoryW(path, nullptr) || isDirectoryFixed(path);
}

}  // namespace

// Creates a temporary file in `directory` for writeFromSignal() to fill and publishFromSignal() to
// rename. `file` is reset without being closed, so it must not hold an open file on entry.
bool createFileFromSignal(SignalSafeFile& file, const char* directory, const char* forName) {
    file = SignalSafeFile{};
    if (!makeDirectoriesFromCrash(directory)) return false;
    static wchar_t temp[FIXED_WIN_PATH_SIZE];
    unsigned long seed = GetCurrentProcessId() * 2654435761UL;
    for (int attempt = 0; attempt < 64; ++attempt) {
        char letters[7];
        // Each attempt shifts the value, which is then written as six base-36 digits, lowest
        // first: 37 would give "BBAAAA".
        unsigned long v = seed + static_cast<unsigned long>(attempt) * 40503UL;
        for (int i = 0; i < 6; ++i) {
            letters[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[v % 36];
            v /= 36;
        }
        letters[6] = 0;
        size_t length = 0;
        // A name that does not fit ends the loop, since every attempt has the same length.
        if (!appendText(file.temp, sizeof file.temp, length, directory) ||
            !appendText(file.temp, sizeof file.temp, length, "/.quire-") ||
            !appendText(file.temp, sizeof file.temp, length, letters) ||
            !appendText(file.temp, sizeof file.temp, length, "-") ||
            !appendText(file.temp, sizeof file.temp, length, forName) || !winPathInto(file.temp, temp))
            break;
        // CREATE_NEW fails on an existing name, so no other file is ever opened or overwritten.
        HANDLE h = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            file.handle = reinterpret_cast<intptr_t>(h);
            return true;
        }
        DWORD error = GetLastError();
        // Another name helps only against a collision; other errors would just repeat.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    // Cleared so that closeFromSignal() does not delete a file this call did not create.
    file.temp[0] = 0;
    return false;
}

bool writeFromSignal(SignalSafeFile& file, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        // WriteFile takes a 32-bit count, so larger data goes in pieces of 1 GiB. A write of zero
        // bytes counts as failure, or the loop might never end.
        DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count), written = 0;
        if (!WriteFile(handleOf(file), bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        count -= written;
    }
    return true;
}

PublishResult publishFromSignal(SignalSafeFile& file, const char* path) {
    static wchar_t from[FIXED_WIN_PATH_SIZE], to[FIXED_WIN_PATH_SIZE];
    if (file.temp[0] == 0 || !winPathInto(file.temp, from) || !winPathInto(path, to)) return PublishResult::Failed;
    if (file.handle != -1) {
        // The data is flushed before the rename, so the final name does not appear ahead of its
        // contents. The handle was opened without sharing and must be closed before the file can
        // be moved.
        bool flushed = FlushFileBuffers(handleOf(file));
        CloseHandle(handleOf(file));
        file.handle = -1;
        if (!flushed) return PublishResult::Failed;
    }
    // Without a replace flag an existing file at `path` is kept and NameTaken returned. The
    // temporary file and its name remain, so the caller can try another path; the handle is -1 by
    // then and the flush is skipped.
    if (!MoveFileExW(from, to, MOVEFILE_WRITE_THROUGH)) {
        DWORD error = GetLastError();
        return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? PublishResult::NameTaken
                                                                           : PublishResult::Failed;
    }
    file.temp[0] = 0;
    return PublishResult::Published;
}

// Drops an unpublished file. After a successful publish the temporary name is empty, so nothing is
// deleted.
void closeFromSignal(SignalSafeFile& file) {
    static wchar_t temp[FIXED_WIN_PATH_SIZE];
    if (file.handle != -1) CloseHandle(handleOf(file));
    if (file.temp[0] != 0 && winPathInto(file.temp, temp)) DeleteFileW(temp);
    file = SignalSafeFile{};
}

void temporaryDirectory(char out[HOST_PATH_SIZE]) {
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    std::string dir = n > 0 && n <= MAX_PATH ? withoutTrailingSeparator(hostPathOfWide(std::wstring(buffer, n))) : "";
    // Tested after trimming; an unset, relative, network or overlong directory falls back to the
    // fixed one.
    if (!absolute(dir) || !copyOut(dir, out)) copyOut("C:/Windows/Temp", out);
}

void processMark(char out[PROCESS_MARK_SIZE]) {
    // Taken at the first call and then kept, so the mark stays the same for the life of the
    // process.
    static const long long started = static_cast<long long>(std::time(nullptr));
    std::snprintf(out, PROCESS_MARK_SIZE, "%lu-%lld", static_cast<unsigned long>(GetCurrentProcessId()), started);
}

bool processMayBeRunning(unsigned long id, int64_t markedAt) {
    if (id == 0) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    // Access denied means that a process with this id exists, so it counts as running.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A process that has ended can still be opened while others hold handles to it, hence the exit
    // code. If that cannot be read, it is taken to be running.
    bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    // One that started after the mark was taken has the id of another.
    FILETIME created, exited, kernel, user;
    if (running && GetProcessTimes(process, &created, &exited, &kernel, &user))
        running = unixSeconds(created) <= markedAt + 1;
    CloseHandle(process);
    return running;
}
