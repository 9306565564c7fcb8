// Operating-system services: drives, directories, files, the printer and
// process exit, as the editor uses them. On this host they are POSIX calls;
// see the README for how drives and names map.
#pragma once

#include <cstddef>
#include <cstdint>

// A file handle; -1 is failure. The standard printer device is handle 4.
using FileHandle = int;
inline constexpr FileHandle NO_FILE = -1;
inline constexpr FileHandle PRINTER_HANDLE = 4;

// Directory entry attributes.
inline constexpr uint8_t FILE_READ_ONLY = 0x01;
inline constexpr uint8_t FILE_HIDDEN = 0x02;
inline constexpr uint8_t FILE_SYSTEM = 0x04;
inline constexpr uint8_t FILE_VOLUME_LABEL = 0x08;
inline constexpr uint8_t FILE_DIRECTORY = 0x10;

// Printer status bit for an I/O error.
inline constexpr uint8_t PRINTER_IO_ERROR = 0x08;

// The process's transfer area: findFirst/findNext leave the found entry's
// attribute byte at offset 0x15 and its 13-byte zero-terminated name at 0x1E.
inline constexpr size_t TRANSFER_ATTRIBUTE = 0x15;
inline constexpr size_t TRANSFER_NAME = 0x1E;
extern uint8_t transferArea[128];

// 0 = A, 1 = B, 2 = C, ...
int getCurrentDrive();
// An invalid drive number leaves the current drive as it was.
void selectDrive(int drive);
// Writes the current directory of the current drive, without drive and
// leading backslash, zero-terminated, into out (at most 64 bytes plus the
// terminator; empty for the root). False when it cannot be said in 64 bytes.
bool getCurrentDirectory(char out[65]);
void changeDirectory(const char* name);

// Pattern "*.*"; attributes 0x07 or 0x1F choose which kinds of entry match
// besides plain files. True when an entry was found.
bool findFirst(const char* pattern, uint8_t attributes);
bool findNext();

// Between these two calls, searches of the directory the previous search
// read do not read it again: they see the entries, names and attributes
// that search saw. For searches that together build one view of a directory with
// no waiting on the user between them; a search after the end reads the
// directory anew.
void beginDirectorySnapshot();
void endDirectorySnapshot();

FileHandle openFile(const char* name);
// openFile() for the host path `hostPath` (absolute, as hostPathOf() gives
// it, or relative to the working directory): the same checks (a regular
// file only, never waiting on a FIFO or device).
FileHandle openHostFile(const char* hostPath);
// The file is written beside its target and takes the target's place only
// when commitFile() succeeds; closeFile() without commitFile() abandons it.
FileHandle createFile(const char* name);
// Bytes read, 0 at the end, -1 on an error. A read never waits: a file that
// has nothing to give yet (a device's, a FIFO's) gives -1.
int readFile(FileHandle handle, uint8_t* buffer, int count);
// The size of the file open for reading on `handle`, as the file system
// gives it (0 for files that give none, such as those of /proc); -1 when
// it cannot be had.
int64_t fileSize(FileHandle handle);
// Rewinds a file opened for reading to its start.
bool rewindFile(FileHandle handle);
// False when the bytes could not all be written. Bytes for PRINTER_HANDLE go
// to printerWrite() (host/printer.h).
bool writeFile(FileHandle handle, const uint8_t* bytes, int count);
// Flushes a created file to disk and puts it in its target's place. Where
// the target must be written where it is (it has other hard links, or its
// directory refuses the new file its place), its old bytes are first copied
// whole and flushed to disk, with the copy's name: to the place
// keepOldBytesIn() named, else beside the target; where neither can take
// them the save fails with the target untouched. The copy goes once the new
// bytes are on disk, or once the old ones are back after a failed write.
// A save that succeeds also removes the temporaries that saves killed part
// way left beside the target (its own kind of name, its owner the user's,
// no process holding it).
bool commitFile(FileHandle handle);
// Names the place for the target's old bytes should commitFile() write in
// place: a private file `directory`/.quire-XXXXXX-`name` (`name` at most
// PRIVATE_NAME_MAX - 1 bytes), listed with the program's kept copies until the
// save completes. Until the copy is whole on disk its name ends in '~'
// after `name`; what a save killed then left there goes with the next copy
// made there. `directory` is made (0700) only then, when missing; one
// that is not the user's own is not used.
void keepOldBytesIn(FileHandle handle, const char* directory, const char* name);
void closeFile(FileHandle handle);

// ---- The program's own files, named by host paths ----
// Recovery files and snapshots may have to live outside every directory the
// user works in, so they are named by host paths. They are the user's
// alone (mode 0600), and nobody ever sees one part written: the bytes go to
// a temporary file and take their name only once on disk.

// Room for a host path and its terminator.
inline constexpr size_t HOST_PATH_SIZE = 4096;

// The host path that `name` (drive, directories and aliases as the editor
// passes them) stands for; the entry need not exist. False when the name
// resolves to no path or the path does not fit.
bool hostPathOf(const char* name, char out[HOST_PATH_SIZE]);
// createFile() for the host path `hostPath` (absolute, as hostPathOf()
// gives it): the same checks, links followed the same way, the same commit.
// A name resolved once this way keeps naming the same file when the current
// drive or directory changes later.
FileHandle createHostFile(const char* hostPath);
// The program's state directory: $XDG_STATE_HOME/quire when that variable
// holds an absolute path, else ~/.local/state/quire; made (mode 0700) when
// missing, and closed to others when it was not. False when it cannot be
// made or is not a directory of the user's own; a missing one is not made
// inside another user's directory (a root-owned .local in a user's home
// would shut that user out of their own).
bool stateDirectory(char out[HOST_PATH_SIZE]);
// stateDirectory()'s path, without making the directory or looking at it.
bool stateDirectoryName(char out[HOST_PATH_SIZE]);
// The directory for temporary files: $TMPDIR when it holds an absolute
// path, else /tmp.
void temporaryDirectory(char out[HOST_PATH_SIZE]);

// A mark of this process that no other process on this machine has had:
// its id and the time it first asked, in digits with '-' between them.
inline constexpr size_t PROCESS_MARK_SIZE = 32;
void processMark(char out[PROCESS_MARK_SIZE]);
// Whether the process that took the mark of id `id` at `markedAt` (seconds
// since 1970) may still be running on this machine: a process of that id
// runs, and did not start after the mark was taken. Where the start cannot
// be read, any process of that id counts.
bool processMayBeRunning(unsigned long id, int64_t markedAt);

// A file for writing in the host directory `directory`, unnamed until
// publishFile(); closeFile() before that leaves nothing behind. Until then
// it goes by a temporary name, ".quire-" and six letters or digits, then
// "-" and `forName` when that is given (at most PRIVATE_NAME_MAX bytes):
// what a process killed meanwhile leaves says what it was writing.
FileHandle createPrivateFile(const char* directory, const char* forName = nullptr);
inline constexpr size_t TEMPORARY_PREFIX_LENGTH = 13;                  // ".quire-XXXXXX"
inline constexpr size_t PRIVATE_NAME_MAX = 255 - TEMPORARY_PREFIX_LENGTH - 1;  // and the '-'
// Whether `name` (a name in a directory, without the path) is one of the
// program's temporary names: a save or a private file in progress, or left
// by a process that was killed meanwhile.
bool isOwnTemporaryName(const char* name);
enum class PublishResult : uint8_t {
    Published,  // the file is whole on disk under its name
    NameTaken,  // something has the name; the file is still open, unnamed
    Failed,     // a write or the flush failed, or the name cannot be given
};
// Flushes the file to disk and gives it the host path `path`, in the
// directory it was created in, then flushes the directory. An existing
// entry of that name is replaced only when `replace` says so.
PublishResult publishFile(FileHandle handle, const char* path, bool replace);
// Removes the host path `path`; false when it could not be removed.
bool removeHostFile(const char* path);
// The modification time (seconds since 1970) of the file at host path
// `path`, through symbolic links; false when there is no such file.
bool hostFileModified(const char* path, int64_t& modified);
// Calls `each` with the name and modification time (seconds since 1970) of
// every regular file in the host directory `directory`. False when the
// directory cannot be read.
bool listHostFiles(const char* directory, void (*each)(const char* name, int64_t modified, void* context),
                   void* context);

// ---- A file written from a crash handler ----
// Async-signal-safe: these allocate nothing, take no lock and leave the
// handles above alone, so that a process whose heap may be broken can still
// keep the document. One file at a time.
struct SignalSafeFile {
    intptr_t handle = -1;  // the host's own handle, -1 when none
    char temp[HOST_PATH_SIZE] = {};  // its temporary name until published
};
// Makes the missing directories of `directory` (0700, as stateDirectory()
// does) and, in it, a private file for writing under a temporary name like
// createPrivateFile()'s, for `forName`. False, leaving no file, when the
// directory is not the user's own or the file cannot be made.
bool createFileFromSignal(SignalSafeFile& file, const char* directory, const char* forName);
// False when the bytes could not all be written.
bool writeFromSignal(SignalSafeFile& file, const uint8_t* bytes, size_t count);
// publishFile() for it: flushed to disk, named `path` in its directory
// unless something has that name, the directory flushed.
PublishResult publishFromSignal(SignalSafeFile& file, const char* path);
// Closes it; a file not published is removed.
void closeFromSignal(SignalSafeFile& file);

uint8_t printerStatus();
// Sends what was written to the printer handle as one print job.
bool flushPrinter();

// For the command line, as the Load dialog would have got there: makes the
// host directory `hostDir` (absolute, or relative to the working directory)
// the current directory of C: and C: the current drive. False, changing
// nothing, when it is no directory that can be entered and listed, or its
// path cannot be said in 64 bytes even with aliases.
bool enterHostDirectory(const char* hostDir);
// The name field (zero-padded) that the entry `hostName` of the current
// directory goes by: its shown name, an alias where its own name cannot be
// shown; for a name that is not there yet, its own name. False when there is
// no such name, or when the name would lead to another entry (an alias of
// that name exists): using it could never reach this one.
bool shownNameFor(const char* hostName, uint8_t name[13]);

// ---- The command line's file, named by a host path ----
// (absolute, or relative to the working directory).

// Splits `path` before its last component: `directory` receives what comes
// before it ("." when nothing does, the root itself for a name in the root),
// `name` the component. False when a part does not fit.
bool splitHostName(const char* path, char directory[HOST_PATH_SIZE], char name[HOST_PATH_SIZE]);
enum class HostFileKind : uint8_t {
    Readable,       // a regular file that opens for reading
    Missing,        // no entry of that name, in a directory that is there
    NoDirectory,    // the directory it would be in is not there
    NotADirectory,  // what it would be in is there, but no directory
    Directory,
    Special,        // a device, FIFO or socket: nothing to edit
    Unreadable,     // there, but it cannot be read
};
// What `path` names; `directory` is its directory as splitHostName() gave
// it. `reason` receives the host's words for Unreadable, else nullptr.
HostFileKind lookAtHostFile(const char* path, const char* directory, const char** reason);
// The host's words for why the host directory `directory` cannot be listed;
// nullptr when it can.
const char* whyUnlistable(const char* directory);

// `text` ends in '$', which is not shown.
void printMessage(const char* text);
[[noreturn]] void terminate();

// For tests: makes drive `letter` ('C'...'Z') name the host directory `dir`,
// with `dir` as its current directory, so that nothing outside `dir` can be
// named on it. nullptr unmaps it (C: goes back to the whole file system).
void mapDriveForTests(char letter, const char* dir);
// For tests: forgets every alias, mapped drive and current directory, and
// makes C: current with the process's working directory.
void resetDosForTests();
