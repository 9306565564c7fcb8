// The snapshot: a copy of the document taken at most two seconds after the
// first change it does not hold, typing or not, so that a process killed
// without warning loses seconds of work at most.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/escaped_text.h"
#include "editor/editor.h"
#include "files/document_copies.h"
#include "files/files.h"
#include "host/dos.h"
#include "store/line_store.h"

namespace {

char snapshotPath[HOST_PATH_SIZE];  // this process's snapshot, or empty
uint64_t snapshotChanges = 0;       // the store's change count it holds
unsigned documentsLeft = 0;         // snapshots left behind by New and loads
// The copy the document's text was taken from, removed by the next save;
// empty when none.
char takenCopy[HOST_PATH_SIZE];
uint64_t takenCopyChanges = 0;  // the store's change count when it was read
// What Exit leaves for standard error: a path as row 24 shows it, and
// perhaps a recovery file's.
char exitNote[2 * HOST_PATH_SIZE + 128];
// The recovery file that kept the document where no snapshot could, or
// empty.
char keptInstead[HOST_PATH_SIZE];

constexpr int64_t SNAPSHOT_LIFETIME_SECONDS = 30 * 24 * 60 * 60;
bool pruned = false;  // old snapshots have been looked for in this run

// Snapshots are kept for 30 days, so that the state directory does not grow
// for ever: older ones, and what writes of them that were cut short left,
// go. Looked for once a run, with its first snapshot. A process that may
// still be running keeps its own, however old: an editor left open for
// weeks over changes not saved has no other copy of them on disk.
void pruneOldSnapshots() {
    pruned = true;
    std::vector<KeptCopy> copies;
    if (!listKeptCopies(copies)) return;
    const int64_t oldest = static_cast<int64_t>(std::time(nullptr)) - SNAPSHOT_LIFETIME_SECONDS;
    for (const KeptCopy& copy : copies)
        if (copy.kind == CopyKind::Snapshot && copy.modified < oldest && !copy.processRunning)
            (void)removeHostFile(copy.path);
}

// Writes the snapshot and makes it the process's one; false when it could
// not be written whole.
bool writeSnapshot() {
    static char directory[HOST_PATH_SIZE], document[HOST_PATH_SIZE], path[HOST_PATH_SIZE];
    if (!stateDirectory(directory) || !documentHostPath(document)) return false;
    const std::string name = snapshotFileName(document, documentsLeft);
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
    if (!pruned) pruneOldSnapshots();
    return true;
}

// The copy the text was taken from still holds the document as it is: a
// snapshot would only be that copy twice (and each look at a copy that
// ends in Exit one more entry of the list).
bool takenCopyHoldsDocument() {
    int64_t modified = 0;
    return takenCopy[0] != 0 && lineStoreChanges() == takenCopyChanges && hostFileModified(takenCopy, modified);
}

}  // namespace

void takeSnapshot() {
    // The name may have changed in ways nobody said (a directory renamed).
    prepareCrashCopy();
    if (!documentModified() || (snapshotPath[0] != 0 && lineStoreChanges() == snapshotChanges)) return;
    if (takenCopyHoldsDocument()) return;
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

namespace {

enum class Kept { Nothing, InSnapshot, InRecoveryFile, Lost };

// Where no snapshot can hold the document (the state directory cannot be
// had, or takes nothing more) it goes to a recovery file as on a hang-up,
// rather than nowhere.
Kept keepDocument() {
    const bool inTakenCopy = takenCopyHoldsDocument();
    takenCopy[0] = 0;
    keptInstead[0] = 0;
    if (!documentModified()) return Kept::Nothing;
    if (inTakenCopy) return Kept::InSnapshot;
    takeSnapshot();
    bool kept = snapshotPath[0] != 0 && snapshotChanges == lineStoreChanges();
    // Whatever it holds is no longer this process's to replace or remove.
    if (snapshotPath[0] != 0) ++documentsLeft;
    snapshotPath[0] = 0;
    if (kept) return Kept::InSnapshot;
    const WorkingLine line = workingLine;
    const LinePosition position = linePosition;
    RecoveryOutcome outcome = writeRecoveryFile(keptInstead);
    workingLine = line;
    restoreLinePosition(position);
    if (outcome == RecoveryOutcome::NotNeeded) return Kept::Nothing;
    return outcome == RecoveryOutcome::Written ? Kept::InRecoveryFile : Kept::Lost;
}

}  // namespace

bool keepUnsavedDocument() {
    Kept kept = keepDocument();
    return kept == Kept::InSnapshot || kept == Kept::InRecoveryFile;
}

const char* keepUnsavedDocumentAtExit() {
    const Kept kept = keepDocument();
    if (kept == Kept::Nothing) return nullptr;
    // The path on row 24 as the user reads it there, else the host's.
    static char shown[HOST_PATH_SIZE], where[HOST_PATH_SIZE];
    if (pathText.length > 0) {
        size_t length = strnlen(reinterpret_cast<const char*>(pathText.text), pathText.length);
        escapeCp437(pathText.text, length, shown, sizeof shown);
    } else {
        static char document[HOST_PATH_SIZE];
        if (!documentHostPath(document)) std::snprintf(document, sizeof document, "%s", "the document");
        escapeControls(document, shown, sizeof shown);
    }
    const char* program = consoleProgramName();
    switch (kept) {
    case Kept::InSnapshot:
        std::snprintf(exitNote, sizeof exitNote,
                      "%s: the changes to %s that were not saved are kept; quire --recover lists them\n", program,
                      shown);
        break;
    case Kept::InRecoveryFile:
        escapeControls(keptInstead, where, sizeof where);
        std::snprintf(exitNote, sizeof exitNote, "%s: the changes to %s that were not saved are kept in %s\n",
                      program, shown, where);
        break;
    case Kept::Lost:
    case Kept::Nothing:
        std::snprintf(exitNote, sizeof exitNote,
                      "%s: the changes to %s that were not saved could not be kept anywhere: they are lost\n",
                      program, shown);
        break;
    }
    return exitNote;
}

bool takeTextFromCopy(const char* copy) {
    FileHandle handle = openHostFile(copy);
    if (handle == NO_FILE) {
        showError();
        return false;
    }
    bool read = readDocument(handle);
    closeFile(handle);
    if (!read) return false;
    markDocumentModified();
    std::snprintf(takenCopy, sizeof takenCopy, "%s", copy);
    takenCopyChanges = lineStoreChanges();
    return true;
}

void documentSaved() {
    removeSnapshot();
    if (takenCopy[0] != 0) (void)removeHostFile(takenCopy);
    takenCopy[0] = 0;
}

