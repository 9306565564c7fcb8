// What the recovery file, the snapshots and the list of kept copies share;
// not for other parts.
#pragma once

#include <string>

#include "host/dos.h"

// Whether the document is a single empty line, which neither keeps.
bool documentIsOneEmptyLine();
// The document's full host path: the file Save writes (pathAnchor, else the
// path on row 24), or where there is none (its directory could not be said)
// the file's name in the working directory. False when neither can be had.
bool documentHostPath(char out[HOST_PATH_SIZE]);

// The longest ending of a kept copy's name, a snapshot's: '@', the process
// mark, '-' and a generation.
inline constexpr size_t SNAPSHOT_ENDING_MAX = 1 + PROCESS_MARK_SIZE + 10;
// The longest escaped path a kept copy's name holds, so that the longest
// ending and a temporary name's start still fit in one name.
inline constexpr size_t KEPT_NAME_MAX = PRIVATE_NAME_MAX - SNAPSHOT_ENDING_MAX;
// The start of every name the state directory keeps for the document at
// host path `document`: the path with every byte but letters, digits, '.',
// '-' and '_' written %XX; a path too long for that keeps its end behind
// "%2E%2E%2E" ("...").
std::string keptName(const char* document);
// keptName() into `out`, for a crash handler: async-signal-safe. Returns
// the length.
size_t escapeKeptName(const char* document, char out[KEPT_NAME_MAX + 1]);
// The name of this process's snapshot of the document at `document`, the
// `generation`th one the process edits (0 the first): a snapshot left
// behind by New or a load keeps its name, which the next document's does
// not take.
std::string snapshotFileName(const char* document, unsigned generation);
