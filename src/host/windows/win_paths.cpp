/*
 * Converts paths between UTF-8 with '/' and the wide backslashed form. winPath, winPathInto and
 * winPathIn all pass through finishWinPath, which holds the rules for a bare drive and for long
 * paths; winPathIn tests the length again once the name is joined. Only drive-absolute paths get
 * the long prefix, so a path that may be relative should go through fullHostPath first. The one
 * shared state is the static buffer of errorText.
 */
#include "host/windows/win_paths.h"

#include <cstdint>
#include <cstring>

namespace win_host {
namespace {

// Below this the plain form of a path works everywhere (MAX_PATH less the
// room a directory needs for an 8.3 name of its own).
constexpr size_t PLAIN_PATH_MAX = MAX_PATH - 12;
constexpr wchar_t LONG_PREFIX[] = L"\\\\?\\";
constexpr size_t LONG_PREFIX_LENGTH = 4;

bool isDriveAbsolute(const wchar_t* w, size_t length) {
    return length >= 3 && ((w[0] >= L'A' && w[0] <= L'Z') || (w[0] >= L'a' && w[0] <= L'z')) && w[1] == L':' &&
           w[2] == L'\\';
}
bool isDriveAbsolute(const std::wstring& w) { return isDriveAbsolute(w.data(), w.size()); }

// Turns the `length` characters of a host path in `w` (room for `room`,
// the terminator included) into their Win32 form in place; returns the
// new length, or 0 when that does not fit.
size_t finishWinPath(wchar_t* w, size_t length, size_t room) {
    for (size_t i = 0; i < length; ++i)
        if (w[i] == L'/') w[i] = L'\\';
    if (length == 2 && w[1] == L':') {
        if (length + 1 >= room) return 0;
        w[length++] = L'\\';
    }
    // A path that already has the prefix starts with a backslash, fails isDriveAbsolute and is not
    // prefixed twice.
    if (length >= PLAIN_PATH_MAX && isDriveAbsolute(w, length)) {
        if (length + LONG_PREFIX_LENGTH >= room) return 0;
        std::memmove(w + LONG_PREFIX_LENGTH, w, length * sizeof(wchar_t));
        std::memcpy(w, LONG_PREFIX, LONG_PREFIX_LENGTH * sizeof(wchar_t));
        length += LONG_PREFIX_LENGTH;
    }
    w[length] = 0;
    return length;
}

}  // namespace

// The first call measures, the second fills. No flags are passed, so malformed UTF-8 becomes
// replacement characters instead of an error.
std::wstring wideOf(const std::string& utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string utf8Of(const wchar_t* wide, size_t length) {
    if (length == 0) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

std::string hostPathOfWide(const std::wstring& wide) {
    std::wstring w = wide;
    if (w.compare(0, LONG_PREFIX_LENGTH, LONG_PREFIX) == 0) w.erase(0, LONG_PREFIX_LENGTH);
    for (wchar_t& c : w)
        if (c == L'\\') c = L'/';
    return utf8Of(w);
}

std::wstring winPath(const std::string& hostPath) {
    std::wstring w = wideOf(hostPath);
    size_t length = w.size();
    // Room for the prefix, the backslash a bare drive gains and the terminator, so finishWinPath
    // cannot run short here.
    w.resize(length + LONG_PREFIX_LENGTH + 2);
    w.resize(finishWinPath(w.data(), length, w.size()));
    return w;
}

bool winPathInto(const char* hostPath, wchar_t (&out)[FIXED_WIN_PATH_SIZE]) {
    constexpr int ROOM = static_cast<int>(FIXED_WIN_PATH_SIZE - LONG_PREFIX_LENGTH - 1);
    // The count n includes the terminator, so 1 would be an empty string and 0 a failed
    // conversion. ROOM leaves space for the prefix to be put in afterwards.
    int n = hostPath[0] == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, hostPath, -1, out, ROOM);
    return n > 1 && finishWinPath(out, static_cast<size_t>(n - 1), FIXED_WIN_PATH_SIZE) != 0;
}

std::wstring winPathIn(const std::string& dir, const std::wstring& name) {
    std::wstring w = winPath(dir);
    if (!w.empty() && w.back() != L'\\') w += L'\\';
    w += name;
    // The joined path can pass the limit where the directory alone did not: 240 characters, a
    // separator and a 12-character name make 253, over the 248 of PLAIN_PATH_MAX.
    if (w.size() >= PLAIN_PATH_MAX && isDriveAbsolute(w)) w.insert(0, LONG_PREFIX);
    return w;
}

std::string fullHostPath(const std::string& path) {
    std::wstring w = wideOf(path);
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return {};
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
    // The measuring call counts the terminator and the filling call does not: for "C:\B" they give
    // 5, then 4. A result that is not smaller means the path grew in between, and the buffer holds
    // nothing usable.
    if (n == 0 || n >= full.size()) return {};
    full.resize(n);
    return hostPathOfWide(full);
}

const char* errorText(DWORD error) {
    static char text[512];
    wchar_t* wide = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
    std::string said = n > 0 && wide ? utf8Of(wide, n) : "error " + std::to_string(error);
    if (wide) LocalFree(wide);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ' || said.back() == '.'))
        said.pop_back();
    // Text beyond 511 bytes is cut, leaving a byte for the terminator.
    said.copy(text, sizeof text - 1);
    text[said.size() < sizeof text - 1 ? said.size() : sizeof text - 1] = 0;
    return text;
}

int64_t unixSeconds(const FILETIME& time) {
    // File times count 100 ns steps from 1601.
    constexpr int64_t STEPS_PER_SECOND = 10000000;
    constexpr int64_t SECONDS_1601_TO_1970 = 11644473600;
    uint64_t steps = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // The division drops the fraction before the shift to 1970, so times within one second give
    // the same result; times before 1970 come out negative.
    return static_cast<int64_t>(steps / STEPS_PER_SECOND) - SECONDS_1601_TO_1970;
}

}  // namespace win_host
