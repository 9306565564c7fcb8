// The current file's name and full path, the name line, the text file
// reader, writer and printer output, and the recovery file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/dos.h"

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
// paints the name line. A directory the path cannot hold whole gives an
// empty path, which Save refuses: the path never names another place.
void buildPath();
// Row 24: pathText's characters (as many as its length says), then blanks.
void drawNameLine();

// Replaces the document with the file open on `handle` (newDocument() first)
// and leaves the handle open for the caller to close. True when the whole
// file is now the document, marked unmodified; the caller then adopts its
// name. False, after
// the ERROR banner, and the caller keeps fileName and pathText as they are
// then: when the file would not fit in the pool or cannot be read at all,
// nothing has changed; when reading failed part way (a read error, or the
// file grew past the pool since it was measured), the document is the part
// read and pathText has been emptied, so that Save refuses until the user
// gives a name, instead of writing the part over a whole file.
[[nodiscard]] bool readDocument(FileHandle handle);
// Writes every line with CR LF between lines to `path` (zero-terminated
// within its length); true marks the document unmodified. False, after the
// ERROR banner, when anything failed: the file on disk is then as it was.
[[nodiscard]] bool saveDocument(const PathText& path);
// Writes every line with CR LF between lines to the open `handle`, the bytes
// Save writes; false when a write failed. Walks the document through the
// WorkingLine.
[[nodiscard]] bool writeDocument(FileHandle handle);
// Sends `count` lines from line `first`, each followed by CR LF, to the
// printer as one job; the ERROR banner when the printer is not ready or the
// job could not be sent.
void printLines(unsigned first, unsigned count);

// The recovery file written when the program is told to end (hang-up,
// termination) while a document is open.
//
// The document goes, as writeDocument() writes it, into the current file's
// path with ".save" added; where that cannot be created, or there is no path
// (the directory could not be said), into the file's name with ".save" added
// in the working directory. An existing file is never overwritten: when both
// names are taken, ".save2" … ".save9" are tried the same way. A document
// that is one empty line is not written at all.

// Room for an 80-byte path, ".save" and the terminator.
inline constexpr size_t RECOVERY_NAME_SIZE = 96;

struct RecoveryNames {
    char beside[RECOVERY_NAME_SIZE];   // the current file's path + ".save"; empty without a path
    char fallback[RECOVERY_NAME_SIZE]; // its name + ".save", in the working directory
};

RecoveryNames recoveryNames(const PathText& path, const FileName& name);

enum class RecoveryOutcome {
    NotNeeded,  // the document is one empty line
    Written,
    Failed,     // neither file could be created, or a write failed
};

// Writes the current document to a recovery file; `writtenTo` (at least
// RECOVERY_NAME_SIZE bytes) receives the name used when something was
// written.
RecoveryOutcome writeRecoveryFile(char* writtenTo);
