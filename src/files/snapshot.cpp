// The snapshot: a copy of the document taken at most two seconds after the
// first change it does not hold, typing or not, so that a process killed
// without warning loses seconds of work at most.
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/editor.h"
#include "files/document_copies.h"
#include "files/files.h"
#include "host/dos.h"
#include "store/line_store.h"

namespace {

char snapshotPath[HOST_PATH_SIZE];  // this process's snapshot, or empty
uint64_t snapshotChanges = 0;       // the store's change count it holds

// Writes the snapshot and makes it the process's one; false when it could
// not be written whole.
bool writeSnapshot() {
    static char directory[HOST_PATH_SIZE], document[HOST_PATH_SIZE], path[HOST_PATH_SIZE];
    if (!stateDirectory(directory) || !documentHostPath(document)) return false;
    const std::string name = snapshotFileName(document);
    int length = std::snprintf(path, sizeof path, "%s/%s", directory, name.c_str());
    if (length <= 0 || length >= static_cast<int>(sizeof path)) return false;
    // Killed while it writes, the process leaves a temporary that says
    // whose snapshot it was.
    FileHandle handle = createPrivateFile(directory, name.c_str());
    if (handle == NO_FILE) return false;
    bool written = writeDocument(handle) && publishFile(handle, path, true) == PublishResult::Published;
    closeFile(handle);
    if (!written) return false;
    // The document was renamed (loaded, written to another name) since the
    // last one: that one is older than this.
    if (snapshotPath[0] != 0 && std::strcmp(snapshotPath, path) != 0) (void)removeHostFile(snapshotPath);
    std::strcpy(snapshotPath, path);
    return true;
}

}  // namespace

void takeSnapshot() {
    if (!documentModified() || (snapshotPath[0] != 0 && lineStoreChanges() == snapshotChanges)) return;
    // The hook may run while a dialog waits for a key, between the steps of
    // a command: what the walk through the document changes goes back.
    const WorkingLine line = workingLine;
    const LinePosition position = linePosition;
    const uint64_t changes = lineStoreChanges();
    if (!documentIsOneEmptyLine() && writeSnapshot()) snapshotChanges = changes;
    workingLine = line;
    restoreLinePosition(position);
}

void removeSnapshot() {
    if (snapshotPath[0] == 0) return;
    (void)removeHostFile(snapshotPath);
    snapshotPath[0] = 0;
}
