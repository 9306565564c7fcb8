// The current file's name and full path, the name line, the text file
// reader, writer and printer output, the recovery file, the snapshot,
// the Load dialog and the Write-to prompt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
// The file Save writes when pathText holds a name as the user typed it: the
// host path that name stood for when Write to saved under it. A relative
// name on row 24 would otherwise be resolved afresh at each Save, and after
// the user changed directory or drive Save would write, unasked, to another
// file of that name. Empty when pathText names its file by itself (a path
// buildPath() composed, or none).
extern char pathAnchor[HOST_PATH_SIZE];

// Composes pathText from the current drive, its directory and fileName, and
// paints the name line; pathAnchor is emptied. A directory the path cannot
// hold whole gives an empty path, which Save refuses: the path never names
// another place.
void buildPath();
// Row 24: pathText's characters (as many as its length says), then blanks.
void drawNameLine();

// Line ends of text files for the whole run. By default a line ends with
// CR LF, an LF alone is text, and every document is written with CR LF.
// With lfEndsLines (`quire --unix`, set once at start) an LF ends a line
// whether or not a CR came before it, and readDocument() sets writesLf from
// the file's first line end: LF alone unless it was CR LF. writesLf holds
// for every write of the document (Save, Write to, recovery, snapshots); a
// document not read from a file starts with LF under --unix.
struct LineEnds {
    bool lfEndsLines;
    bool writesLf;
};
extern LineEnds lineEnds;

// Whether the file open on `handle` would fit in the pool as the document,
// in place of the present one; the handle is rewound. False also when it
// cannot be read. readDocument() makes this check itself; a caller that may
// not show the ERROR banner yet asks first.
[[nodiscard]] bool documentWouldFit(FileHandle handle);

// Replaces the document with the file open on `handle` (newDocument() first)
// and leaves the handle open for the caller to close. True when the whole
// file is now the document, marked unmodified; the caller then adopts its
// name. False, after
// the ERROR banner, and the caller keeps fileName and pathText as they are
// then: when the file would not fit in the pool or cannot be read at all,
// nothing has changed; when reading failed part way (a read error, or the
// file grew past the pool since it was measured), the document is the part
// read and pathText and pathAnchor have been emptied, so that Save refuses
// until the user gives a name, instead of writing the part over a whole
// file.
[[nodiscard]] bool readDocument(FileHandle handle);
// Writes every line with the line end of lineEnds between lines to `path`
// (zero-terminated within its length); true marks the document unmodified.
// False, after the ERROR banner, when anything failed: the file on disk is
// then as it was.
[[nodiscard]] bool saveDocument(const PathText& path);
// saveDocument() for the host path `hostPath` (see createHostFile()).
[[nodiscard]] bool saveDocumentAt(const char* hostPath);
// F2 and File -> Save: saveDocument(pathText), or to pathAnchor when Write
// to has set one.
[[nodiscard]] bool saveToCurrentPath();
// Writes every line with the line end of lineEnds between lines to the open
// `handle`, the bytes Save writes; false when a write failed. Walks the
// document through the WorkingLine.
[[nodiscard]] bool writeDocument(FileHandle handle);
// Sends `count` lines from line `first`, each followed by CR LF, to the
// printer as one job; the ERROR banner when the printer is not ready or the
// job could not be sent.
void printLines(unsigned first, unsigned count);

// The recovery file written when the program is told to end (hang-up,
// termination) while the document holds changes not saved.
//
// The document goes, as writeDocument() writes it, under the current file's
// name with ".save" added: beside the file; where it cannot be written
// there, in the working directory; then in the state directory; then in the
// temporary directory ($TMPDIR or /tmp). An existing file is never
// overwritten: in each place, when ".save" is taken, ".save2" … ".save9"
// are tried. A file appears only whole, readable by its owner alone; a
// place that cannot take the document whole (a full file system) is left
// as it was and the next one is tried.
enum class RecoveryOutcome {
    NotNeeded,  // nothing unsaved, or the document is one empty line
    Written,
    Failed,     // no place could take it
};

// Writes the current document to a recovery file; `writtenTo` receives the
// host path of the file written. Walks the document through the working
// line.
RecoveryOutcome writeRecoveryFile(char writtenTo[HOST_PATH_SIZE]);
// The termination hook of a program (`program` names it in the line):
// writes the recovery file and leaves in `report` (room for
// TERMINATION_REPORT_SIZE bytes) the line that says where the document
// went, or that it could not be kept; empty when nothing needed keeping.
void reportRecovery(const char* program, char* report);

// The snapshot: a copy of the document in the state directory (never
// beside the document), which bounds what a kill -9 or a power cut can lose.
// Its name holds the document's full host path and a mark of the process,
// so that documents of one name in different directories, or one document
// open twice, never share one. Each process keeps one snapshot at most.

// Writes the snapshot when the document has changed since the last one
// and holds changes not saved; the console's hook (setIdleHook). Leaves the
// working line and the located position as it found them.
void takeSnapshot();
// How long after the first change that no snapshot holds the snapshot is
// taken at the latest: at most this much typing is lost to a kill -9.
inline constexpr int SNAPSHOT_DELAY_MS = 2000;
// Removes the process's snapshot (a successful save, Exit).
void removeSnapshot();

// What a kept copy in the state directory is.
enum class CopyKind : uint8_t {
    Snapshot,      // taken while the document was edited (or left by Exit, New, a load)
    RecoveryFile,  // written when the program was told to end, or crashed
    OldBytes,      // a file's bytes before a save in place that has not completed
    Unknown,       // a temporary of an older version: its text, not whose it is
};
struct KeptCopy {
    char path[HOST_PATH_SIZE];      // the copy
    char document[HOST_PATH_SIZE];  // the full host path of the document it keeps
    bool documentKnown;             // false: `document` holds what is left of it
    bool unfinished;                // its writing was cut short: it may lack its end
    CopyKind kind;
    int64_t modified;               // seconds since 1970
};
// Every copy of unsaved text the state directory holds, newest first:
// snapshots, recovery files, old bytes of saves in place, and what writes
// of them that were cut short left. False when the state directory cannot
// be had.
bool listKeptCopies(std::vector<KeptCopy>& out);

// Reads the kept copy at host path `copy` into the document, which keeps
// its name and counts as modified: F2 puts the text back. The copy goes
// once a save has succeeded, and stays when the document is replaced or
// left before that. False after the ERROR banner when the copy cannot be
// read; the document is then as readDocument() leaves it.
[[nodiscard]] bool takeTextFromCopy(const char* copy);
// The document is on disk, whole: the process's snapshot, and the copy it
// was taken from, if any, hold nothing the file does not.
void documentSaved();
// The document is about to be replaced (New, a load) or left (Exit): when
// it holds changes not saved, its present state is kept as a snapshot in
// the state directory (the process's snapshot brought up to date), which no
// later snapshot replaces or removes; nothing is asked. True when a
// snapshot holds the document as it is now.
bool keepUnsavedDocument();
// keepUnsavedDocument() for Exit: the line that says so on standard error
// ("PROGRAM: the changes to PATH that were not saved are kept; quire
// --recover lists them"), or nullptr when nothing needed keeping.
const char* keepUnsavedDocumentAtExit();

// After a crash (or SIGQUIT), from the signal handler: the document as the
// store holds it (not the working line, which the crash may have caught
// half stored) goes to a recovery file in the state directory, under the
// document's escaped full path with ".save" (or ".save2" ... ".save9")
// added, as prepareCrashCopy() last worked it out; where the document has
// been renamed since, under its file name alone. `report` (room for
// TERMINATION_REPORT_SIZE bytes) receives the line that says where, or that
// it could not be kept; empty when nothing needed keeping. Only
// async-signal-safe work, with what memory holds; best effort.
void keepDocumentAfterCrash(const char* program, char* report);
// Works out, while that is safe, where keepDocumentAfterCrash() would keep
// the document: after start-up and whenever the document's name may have
// changed (a load, Write to; the snapshot does it too).
void prepareCrashCopy();

// ---- The Load dialog (load_dialog.cpp) ----

// F3: lists the files, then the directories, of the current directory in a
// box over the text window and lets the user walk the list. Enter on a
// directory makes it the current directory at once (it stays current even
// when the dialog is then left with Esc); Enter on a file loads it through
// loadNamedFile(). Pasted keys are ignored. Returns with the cursor shown
// and the box still on the screen: the caller repaints the window, status
// line and cursor. Every pool block the list borrowed is back in the free
// list on return.
void runLoadDialog();

// Opens `name` (a zero-terminated name field of the current directory),
// reads it into the document and closes it. True when the whole file is now
// the document: fileName then holds the name field (zero-padded) and
// pathText and row 24 show where it came from. False after the ERROR
// banner: when the file cannot be opened, is too large or cannot be read at
// all, the document, fileName and pathText are as they were; when reading
// failed part way, see readDocument().
[[nodiscard]] bool loadNamedFile(const uint8_t name[13]);

// ---- The Write-to prompt (write_to_prompt.cpp) ----

inline constexpr unsigned FIELD_MAX = 28;

// The text of an input field: `length` characters (0 ... 28, never 0x00,
// 0x08, 0x0D or 0x1B) followed by a zero byte, so that the text can serve as
// a zero-terminated file name.
struct FieldText {
    uint8_t length;
    uint8_t text[FIELD_MAX + 1];
};

// The Write-to prompt's text: empty at start, kept for the whole run whether
// the prompt ended with Enter or Esc.
extern FieldText writeToName;

// Edits `text` in place on screen row `fieldRow` from column `fieldColumn`,
// cursor after the last character, keeping the cells' attributes. True when
// the user ends with Enter, false with Esc; `text` holds what was typed
// either way. Extended keys are ignored, as is a character beyond 28; of
// pasted text only the printable characters are taken.
[[nodiscard]] bool editField(FieldText& text, int fieldRow, int fieldColumn);

// File -> Write to: a box with the field holding writeToName; Enter saves the
// document under the typed name (resolved like every name: relative to the
// current directory unless it says otherwise). A successful save makes the
// typed name pathText, shown on row 24 as typed, and the file it named
// pathAnchor, which F2 then writes even after the current directory or drive
// changed; Esc or a failed save (the ERROR banner) leaves both as they were. fileName never
// changes. Leaves the cursor shape alone and its box on the screen.
void runWriteToPrompt();
