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

// ---- Reading text files (text_reader.cpp) ----
//
// A file is read whole into memory and judged there before the document
// changes, so that a file that cannot be the document is refused with the
// document as it was. The rules are runFormat's: CR bytes vanish, an LF ends
// a line after a CR (or always, with LF line ends), a line that reaches 255
// characters is cut before the next character, and a Ctrl-Z is dropped
// wherever it stands. In a UTF-8 reading each character is stored as its
// code page 437 byte; a character without one refuses the file, and so
// does whatever those rules would cut, drop or change (TextFault).

// A file's bytes, read whole.
struct FileBytes {
    std::vector<uint8_t> bytes;
};

enum class ReadOutcome : uint8_t {
    Read,
    TooLarge,  // more bytes than any document the pool could hold in place of the present one
    Failed,    // a read failed, or would have had to wait
};
// Reads the file open on `handle` to its end into `out`, never waiting for
// it. The size the file system gives is checked first, and no more than one
// byte past the largest file that could fit is read, so that a huge or
// endless file is refused at once.
ReadOutcome readFileBytes(FileHandle handle, FileBytes& out);

// What keeps a file's text from being the document and going back to the
// file as it was, in a UTF-8 reading. A UTF-8 document promises the file
// back byte for byte, so what the line rules would drop or change is a
// fault too.
enum class TextFault : uint8_t {
    None,
    NotUtf8,       // bytes that are no UTF-8: malformed, overlong, a surrogate, cut short
    NoByte,        // a character that code page 437 has no byte for
    ControlGlyph,  // a symbol that code page 437 shows only in place of a control code
    LongLine,      // the 256th character of a line, which would start a line of its own
    LoneCr,        // a CR with no LF after it, which would be dropped
    CtrlZ,         // a Ctrl-Z, which would be dropped
    OtherLineEnd,  // a line end unlike the first line's, which would be written as that one
};

// What the reader makes of a file's bytes under runFormat.
struct TextSurvey {
    // The lines fit in the pool in place of the present document; judged
    // only when there is no fault.
    bool fits;
    TextFault fault;
    // The first character at fault: its code point, or for NotUtf8 its
    // first byte; its line (as LFs end lines) and column (in characters),
    // both from 1. For OtherLineEnd, the line end's first byte.
    char32_t faultCharacter;
    unsigned faultLine;
    unsigned faultColumn;
};
// Stops at the first fault, or where the lines stop fitting.
TextSurvey surveyText(const FileBytes& file);

// For the command line's checks: whether the bytes are UTF-8 and hold a
// character outside ASCII; and the line of the first LF that no CR
// precedes, 0 when there is none.
bool holdsUtf8Text(const FileBytes& file);
unsigned firstLoneLfLine(const FileBytes& file);

// Replaces the document with the lines of `file` (newDocument() first): true
// when the whole file is now the document, marked unmodified, its format
// judged. False after the ERROR banner, the document as it was, when the
// lines do not fit or the survey finds a fault.
[[nodiscard]] bool readDocumentFrom(const FileBytes& file);
// readFileBytes() and readDocumentFrom() for the file open on `handle`; the
// handle stays open for the caller to close, who adopts the file's name
// when this is true. A file that cannot be read (a read error, a read
// that would wait) or is too large is the ERROR banner, nothing changed.
[[nodiscard]] bool readDocument(FileHandle handle);

// ---- Writing text files (text_file.cpp) ----

// Writes the document in its format to `path` (zero-terminated within its
// length); true marks the document unmodified.
// False, after the ERROR banner, when anything failed: the file on disk is
// then as it was.
[[nodiscard]] bool saveDocument(const PathText& path);
// saveDocument() for the host path `hostPath` (see createHostFile()).
[[nodiscard]] bool saveDocumentAt(const char* hostPath);
// F2 and File -> Save: saveDocument(pathText), or to pathAnchor when Write
// to has set one.
[[nodiscard]] bool saveToCurrentPath();
// Writes every line to the open `handle` in the document's format (its
// encoding, its line end between lines), the bytes Save writes; false when
// a write failed. Leaves the WorkingLine and the located position alone.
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
    // The document's file was changed after the copy was kept: putting the
    // copy back would lose that change. For old bytes, whose file the save
    // that did not complete wrote at once, a change a minute later.
    bool olderThanFile;
    CopyKind kind;
    int64_t modified;               // seconds since 1970
    unsigned long process;          // a snapshot's: the id of the process that wrote it; else 0
    int64_t processMarked;          // and when that process took its mark
    bool processRunning;            // that process may still be running (and editing it, or another)
};
// Every copy of unsaved text the state directory holds, newest first:
// snapshots, recovery files, old bytes of saves in place, and what writes
// of them that were cut short left. False when the state directory cannot
// be had.
bool listKeptCopies(std::vector<KeptCopy>& out);

// Makes a save of the file at host path `target` that has to write it in
// place keep the file's old bytes in the state directory, named by the
// file's escaped path with ".old", so that the list of kept copies shows
// them until the save completes (see commitFile()).
void keepOldBytesForSave(FileHandle handle, const char* target);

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
// later snapshot replaces or removes; nothing is asked. Where no snapshot
// can be written (the state directory cannot be had, or is full) it goes
// to a recovery file instead, as writeRecoveryFile() writes one. True when
// one of them holds the document as it is now.
bool keepUnsavedDocument();
// keepUnsavedDocument() for Exit: the line that says so on standard error
// ("PROGRAM: the changes to PATH that were not saved are kept; quire
// --recover lists them", "... are kept in FILE" for a recovery file, or
// that they could not be kept anywhere), or nullptr when nothing needed
// keeping.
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
// banner, the document, fileName and pathText as they were: the file cannot
// be opened or read, is too large, or holds what the document cannot.
[[nodiscard]] bool loadNamedFile(const uint8_t name[13]);
// loadNamedFile() for the bytes of `name` read before (readFileBytes()).
[[nodiscard]] bool loadFileBytes(const FileBytes& file, const uint8_t name[13]);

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
