// The recovery file written when the program is told to end (hang-up,
// termination) while a document is open.
//
// The document goes, as a save would write it (lines with CR LF between
// them), into the current file's path with ".save" added; where that cannot
// be created, into the file's name with ".save" added in the working
// directory. An existing file is never overwritten: when both names are
// taken, ".save2" … ".save9" are tried the same way. A document that is one
// empty line is not written at all.
#pragma once

#include <cstddef>

#include "files/files.h"

// Room for an 80-byte path, ".save" and the terminator.
inline constexpr size_t RECOVERY_NAME_SIZE = 96;

struct RecoveryNames {
    char beside[RECOVERY_NAME_SIZE];   // the current file's path + ".save"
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
// written. Walks the document through the working line.
RecoveryOutcome writeRecoveryFile(char* writtenTo);
