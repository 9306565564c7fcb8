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

}  // namespace

// The folder inherits its security from the user's profile, which others
// cannot read.
bool stateDirectory(char out[HOST_PATH_SIZE]) {
    std::string base = environment(L"LOCALAPPDATA");
    if (!absolute(base)) return false;
    std::string dir = withoutTrailingSeparator(base) + "/quire";
    if (!isDirectory(dir) && !CreateDirectoryW(winPath(dir).c_str(), nullptr) && !isDirectory(dir)) return false;
    return copyOut(dir, out);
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
