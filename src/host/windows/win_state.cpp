// Where the program keeps files of its own on Windows: %LOCALAPPDATA%\quire,
// the user's own local application data, and the temporary directory.
#include <cstdio>
#include <ctime>
#include <string>

#include "host/dos.h"
#include "host/windows/win_paths.h"

using namespace win_host;

namespace {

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
    if (n < MAX_PATH) return hostPathOfWide(std::wstring(buffer, n));
    std::wstring long_(n, L'\0');
    n = GetEnvironmentVariableW(name, long_.data(), n);
    long_.resize(n);
    return hostPathOfWide(long_);
}

bool absolute(const std::string& path) { return path.size() >= 3 && path[1] == ':' && path[2] == '/'; }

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
    if (!isDirectory(dir) && !CreateDirectoryW(winPath(dir).c_str(), nullptr) && !isDirectory(dir)) return false;
    return copyOut(dir, out);
}

bool stateDirectoryName(char out[HOST_PATH_SIZE]) {
    std::string dir;
    return stateDirectoryName(dir) && copyOut(dir, out);
}

// Windows has no signals: these serve its crash filter, as best they can.
bool createFileFromSignal(SignalSafeFile& file, const char* directory, const char* forName) {
    file = SignalSafeFile{};
    if (!isDirectory(directory) && !CreateDirectoryW(winPath(directory).c_str(), nullptr) && !isDirectory(directory))
        return false;
    unsigned long seed = GetCurrentProcessId() * 2654435761UL;
    for (int attempt = 0; attempt < 64; ++attempt) {
        char letters[7];
        unsigned long v = seed + static_cast<unsigned long>(attempt) * 40503UL;
        for (int i = 0; i < 6; ++i) {
            letters[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[v % 36];
            v /= 36;
        }
        letters[6] = 0;
        int n = std::snprintf(file.temp, sizeof file.temp, "%s/.quire-%s-%s", directory, letters, forName);
        if (n <= 0 || n >= static_cast<int>(sizeof file.temp)) break;
        HANDLE h = CreateFileW(winPath(file.temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            file.handle = reinterpret_cast<intptr_t>(h);
            return true;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    file.temp[0] = 0;
    return false;
}

bool writeFromSignal(SignalSafeFile& file, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count), written = 0;
        if (!WriteFile(handleOf(file), bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        count -= written;
    }
    return true;
}

PublishResult publishFromSignal(SignalSafeFile& file, const char* path) {
    if (file.temp[0] == 0) return PublishResult::Failed;
    if (file.handle != -1) {
        bool flushed = FlushFileBuffers(handleOf(file));
        CloseHandle(handleOf(file));
        file.handle = -1;
        if (!flushed) return PublishResult::Failed;
    }
    if (!MoveFileExW(winPath(file.temp).c_str(), winPath(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
        DWORD error = GetLastError();
        return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? PublishResult::NameTaken
                                                                           : PublishResult::Failed;
    }
    file.temp[0] = 0;
    return PublishResult::Published;
}

void closeFromSignal(SignalSafeFile& file) {
    if (file.handle != -1) CloseHandle(handleOf(file));
    if (file.temp[0] != 0) DeleteFileW(winPath(file.temp).c_str());
    file = SignalSafeFile{};
}

void temporaryDirectory(char out[HOST_PATH_SIZE]) {
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    std::string dir = n > 0 && n <= MAX_PATH ? withoutTrailingSeparator(hostPathOfWide(std::wstring(buffer, n))) : "";
    if (!absolute(dir) || !copyOut(dir, out)) copyOut("C:/Windows/Temp", out);
}

void processMark(char out[PROCESS_MARK_SIZE]) {
    static const long long started = static_cast<long long>(std::time(nullptr));
    std::snprintf(out, PROCESS_MARK_SIZE, "%lu-%lld", static_cast<unsigned long>(GetCurrentProcessId()), started);
}
