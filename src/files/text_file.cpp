// Not built yet: text file reader, writer and printer output.
#include "files/files.h"
bool readDocument(FileHandle) { return false; }
bool saveDocument(const PathText&) { return false; }
void printLines(unsigned, unsigned) {}
