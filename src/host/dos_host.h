// What the host services share among themselves: how the editor's names
// (code page 437 bytes, at most 12 to an entry) map to host entries, and how a
// name with drive and directories becomes a host path. Not for other parts.
//
// dos.cpp (drives, current directories, the search) serves every host; the
// names and places sections below are each host's own: POSIX in this
// folder, Win32 in windows/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/dos.h"

namespace dos_host {

// ---- Names of host entries (dos_names.cpp) ----

inline constexpr size_t SHOWN_NAME_MAX = 12;

// A listable entry of a host directory: a regular file or a directory, a
// symbolic link counting as what it points to.
struct ListedEntry {
    std::string host;    // the name on the host
    std::string shown;   // code page 437, 1..12 bytes, unique in its directory
    bool directory;
    uint8_t attributes;  // FILE_* bits of host/dos.h; read-only only with attributes
};

// Every listable entry of the host directory `dirPath`, in the host's name
// order. Shown names are given out once and kept for the whole run: an entry
// keeps its own name when that can be shown, otherwise it gets an alias.
// False when the directory cannot be read.
bool listDirectory(const std::string& dirPath, std::vector<ListedEntry>& out, bool withAttributes);

// The host entry that the shown name `shown` stands for in the directory
// `dirPath`: an entry shown under that name (an alias also matches without
// regard to ASCII case), otherwise the name itself in UTF-8, which may name
// nothing yet. `canonical` receives the name the entry is shown under, or
// stays empty when no listable entry answers to it.
std::string hostNameFor(const std::string& dirPath, const std::string& shown, std::string* canonical);

// The alias of the entry `host` of the directory `dirPath`, made now if the
// entry is shown under its own name; an alias is never longer than 12 bytes
// and often shorter. Empty when the directory cannot be read or the entry is
// not listable.
std::string shortNameFor(const std::string& dirPath, const std::string& host);

// The shown name of the entry `host` of `dirPath`, found without naming all
// the directory's entries: the name it was given before, or in a directory
// that has not been named yet, the entry's own name where it can be shown
// (the directory is not read), otherwise the alias that listing the
// directory would give it. False when the directory has been named before
// but not this entry, or holds no such listable entry: only a listing can
// tell then. (The name line at start-up names no directory above the current
// one in full, and names them once however often it is composed.)
bool knownShownName(const std::string& dirPath, const std::string& host, std::string& shown);

// Forgets every name given out.
void forgetNames();
// Forgets which directories this run has cleared of what killed saves left
// (each file code's own).
void forgetClearedDirectories();

// ---- The program's own directories (state_directory.cpp) ----

// Makes every missing directory of the absolute `path`, each 0700 as the
// XDG convention asks of the directories it names, and none inside a
// directory of another user's but root's (a home not the process's own).
// True when `path` is then a directory of the user's own.
bool makeDirectories(const std::string& path);

// The code page 437 form of a host name (UTF-8), false when some character
// has none or could not stand in a name the editor passes back (separators,
// ':'). The length is not checked. (dos.cpp, for every host.)
bool shownForm(const std::string& host, std::string& out);
// The host name (UTF-8) a shown name stands for when no entry answers to
// it: ASCII as it is, every other byte as the PC's glyph.
std::string hostFormOf(const std::string& shown);

// The components of the host path `path` from byte `from` on, split at '/'
// (empty ones left out). (dos.cpp, for every host.)
std::vector<std::string> componentsOf(const std::string& path, size_t from = 0);

// ---- Open files (each host's file code; these helpers are dos.cpp's) ----

// The host path of the file the editor names `name`; false for a name that
// resolves to no place or to a drive's root.
bool hostFileName(const char* name, std::string& path);

// Handles below 5 are the standard devices (4 is the printer): a host
// numbers its open files from here.
inline constexpr FileHandle FIRST_FILE_HANDLE = 5;

// A host's open files by handle, each a record with a `used` flag; a slot
// whose flag is clear is free for the next file.
template <typename File>
File* fileIn(std::vector<File>& files, FileHandle handle) {
    if (handle < FIRST_FILE_HANDLE) return nullptr;
    auto index = static_cast<size_t>(handle - FIRST_FILE_HANDLE);
    if (index >= files.size() || !files[index].used) return nullptr;
    return &files[index];
}

template <typename File>
FileHandle addFileTo(std::vector<File>& files, File file) {
    file.used = true;
    size_t index = 0;
    while (index < files.size() && files[index].used) ++index;
    if (index == files.size()) files.emplace_back();
    files[index] = std::move(file);
    return FIRST_FILE_HANDLE + static_cast<FileHandle>(index);
}

// ---- The host's own places ----

inline constexpr int DRIVE_COUNT = 26;

// A drive of the program: a host directory as its root, and the drive's
// current directory as host names below it.
struct Drive {
    bool present = false;
    std::string root;  // host path without a trailing separator; empty for "/"
    std::vector<std::string> current;
};

// Drive `drive` as the host has it at start: on POSIX only C:, the whole
// file system, current in the working directory.
Drive hostDriveAtStart(int drive);
// The drive that is current at start.
int hostDriveCurrentAtStart();
// The drive and the host names below its root of the host directory
// `hostDir` (absolute, or relative to the working directory), links
// resolved. False when it names no directory.
bool placeOfHostDirectory(const char* hostDir, int& drive, std::vector<std::string>& components);
// The root for a drive that a test maps to the host directory `dir`: its
// path with links resolved, without a trailing separator.
std::string hostRootOf(const char* dir);
// True when the host directory `path` can be entered and its entries read.
bool mayList(const std::string& path);

// ---- Drives and names with directories (dos.cpp) ----

// A place on a drive: host names below the drive's root.
struct Place {
    int drive = -1;
    std::vector<std::string> components;
};

// The host path of a place: the drive's root joined with its components.
std::string hostPath(const Place& place);
std::string hostPath(const Place& place, size_t componentCount);

// Resolves a name as the editor passes it: code page 437 bytes, '\' or '/'
// between components, an optional drive prefix, absolute or relative to that
// drive's current directory, "." and ".." as usual. False for an unknown
// drive, ".." above the root, or an empty name.
bool resolveName(const char* name, Place& out);

}  // namespace dos_host
