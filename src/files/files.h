// The current file's name and full path, the name line, and the text file
// reader, writer and printer output.
#pragma once

#include <cstdint>

#include "console/dos.h"

// The current file name, zero-terminated, as the directory search gives it.
struct FileName {
    uint8_t name[13];
};
// The full path shown on row 24 and written by Save: drive, directory, name.
struct PathText {
    uint8_t length;
    uint8_t text[80];
};

extern FileName fileName;
extern PathText pathText;

// Composes pathText from the current drive, its directory and fileName, and
// paints the name line.
void buildPath();
void drawNameLine();

// Replaces the document with the file open on `handle` (newDocument() first).
// A file too large for the pool is refused before anything changes: the
// ERROR banner, and false.
[[nodiscard]] bool readDocument(FileHandle handle);
// Writes every line with CR LF between lines to `path`; false (after the
// ERROR banner) when the file on disk could not be replaced.
[[nodiscard]] bool saveDocument(const PathText& path);
// Sends `count` lines from line `first`, each followed by CR LF, to the printer.
void printLines(unsigned first, unsigned count);
