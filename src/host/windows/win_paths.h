// What the Win32 host's files share: host paths and the wide paths the
// Win32 calls take, and the system's words for an error. Not for other parts.
//
// A host path on Windows is UTF-8 with '/' between components and a drive
// letter in front ("C:/Users/me/NOTES.TXT"), so that the parts above the
// host, which join and split host paths at '/', work unchanged; Win32 takes
// '/' as well, and winPath() turns a path into the form every call accepts,
// long paths included.
#pragma once

#include <windows.h>
// An encryption status of winbase.h; host/dos.h names the attribute so.
#undef FILE_READ_ONLY

#include <string>

#include "host/dos.h"

namespace win_host {

std::wstring wideOf(const std::string& utf8);
std::string utf8Of(const wchar_t* wide, size_t length);
inline std::string utf8Of(const std::wstring& wide) { return utf8Of(wide.data(), wide.size()); }

// The host path (UTF-8, '/') of a Win32 path; the \\?\ prefix is dropped.
std::string hostPathOfWide(const std::wstring& wide);
// The Win32 path of a host path: backslashes, "X:" alone meaning that drive's
// root, and the \\?\ prefix on an absolute path too long for the plain form.
std::wstring winPath(const std::string& hostPath);
// winPath() into `out`, zero-terminated, for a crash handler: allocates
// nothing. False when the path is empty or not UTF-8 that fits.
inline constexpr size_t FIXED_WIN_PATH_SIZE = HOST_PATH_SIZE + 8;
bool winPathInto(const char* hostPath, wchar_t (&out)[FIXED_WIN_PATH_SIZE]);
// `dir` and `name` joined as Win32 path, for the calls that take a
// directory's entry (and `name` "*" for a search of all of them).
std::wstring winPathIn(const std::string& dir, const std::wstring& name);
// The absolute form of `path` (relative to the working directory, or to a
// drive's own current directory as in "D:notes"), as a host path; empty
// when there is none.
std::string fullHostPath(const std::string& path);

// The system's words for `error`, in UTF-8, without the line end; valid
// until the next call.
const char* errorText(DWORD error);

// Seconds since 1970 of a file time.
int64_t unixSeconds(const FILETIME& time);

}  // namespace win_host
