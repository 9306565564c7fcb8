// What the recovery file and the idle snapshot share; not for other parts.
#pragma once

#include "host/dos.h"

// Whether the document is a single empty line, which neither keeps.
bool documentIsOneEmptyLine();
// The document's full host path: the file Save writes (pathAnchor, else the
// path on row 24), or where there is none (its directory could not be said)
// the file's name in the working directory. False when neither can be had.
bool documentHostPath(char out[HOST_PATH_SIZE]);
