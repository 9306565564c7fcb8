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

FileHandle openFile(const char* name);
// The file is written beside its target and takes the target's place only
// when commitFile() succeeds; closeFile() without commitFile() abandons it.
FileHandle createFile(const char* name);
// Creates a new file for writing in place; fails when the name exists
// (recovery files never overwrite anything).
FileHandle createNewFile(const char* name);
// Bytes read, 0 at the end, -1 on an error.
int readFile(FileHandle handle, uint8_t* buffer, int count);
// Rewinds a file opened for reading to its start.
bool rewindFile(FileHandle handle);
// False when the bytes could not all be written. Bytes for PRINTER_HANDLE go
// to printerWrite() (host/printer.h).
bool writeFile(FileHandle handle, const uint8_t* bytes, int count);
// Flushes a created file to disk and puts it in its target's place.
bool commitFile(FileHandle handle);
void closeFile(FileHandle handle);

uint8_t printerStatus();
// Sends what was written to the printer handle as one print job.
bool flushPrinter();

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
