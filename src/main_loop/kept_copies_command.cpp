// `--recover` and `--recover N`: the copies of unsaved text the state
// directory keeps, listed, and one of them opened as its document.
#include "main_loop/kept_copies_command.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "console/escaped_text.h"
#include "files/files.h"
#include "host/dos.h"

namespace {

const char* kindOf(const KeptCopy& copy) {
    switch (copy.kind) {
    case CopyKind::Snapshot: return copy.unfinished ? "unfinished snapshot" : "snapshot";
    case CopyKind::RecoveryFile: return copy.unfinished ? "unfinished recovery file" : "recovery file";
    case CopyKind::OldBytes: return "old bytes";
    case CopyKind::Unknown: return "unfinished copy";
    }
    return "";
}

// What a line of the list says of the copy's document.
std::string documentOf(const KeptCopy& copy) {
    if (copy.kind == CopyKind::Unknown) return "a document not known";
    std::string shown = escapedControls(copy.document);
    if (!copy.documentKnown) return shown + " (its directory is not known)";
    if (copy.kind == CopyKind::OldBytes) shown += ", before a save that did not complete";
    if (copy.olderThanFile) return shown + " (the file was changed after it)";
    // Perhaps not left behind at all: the quire that wrote it may be
    // editing it still (or have left it by New or a load, and run on).
    if (copy.processRunning) return shown + " (its quire is still running)";
    return shown;
}

}  // namespace

int listKeptCopiesCommand(const CommandLine& line) {
    std::vector<KeptCopy> copies;
    static char directory[HOST_PATH_SIZE];
    if (!stateDirectory(directory) || !listKeptCopies(copies)) {
        std::fprintf(stderr, "%s: the state directory cannot be read\n", line.program);
        return 1;
    }
    if (copies.empty()) {
        std::printf("No copies of unsaved text in %s.\n", escapedControls(directory).c_str());
        return 0;
    }
    std::printf("Copies of unsaved text in %s, newest first:\n", escapedControls(directory).c_str());
    unsigned number = 0;
    for (const KeptCopy& copy : copies) {
        char when[32] = "?";
        auto seconds = static_cast<std::time_t>(copy.modified);
        if (const std::tm* local = std::localtime(&seconds)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", local);
        std::printf("%3u  %s  %s of %s\n     %s\n", ++number, when, kindOf(copy), documentOf(copy).c_str(),
                    escapedControls(copy.path).c_str());
    }
    return 0;
}

int chooseKeptCopy(CommandLine& line) {
    static std::vector<KeptCopy> copies;  // line.file and line.textFrom point into it
    copies.clear();
    if (!listKeptCopies(copies)) {
        std::fprintf(stderr, "%s: the state directory cannot be read\n", line.program);
        return 1;
    }
    if (line.copyNumber > copies.size()) {
        std::fprintf(stderr, "%s: there is no copy %u: %s --recover lists %zu\n", line.program, line.copyNumber,
                     line.program, copies.size());
        return 2;
    }
    const KeptCopy& copy = copies[line.copyNumber - 1];
    if (!copy.documentKnown) {
        std::fprintf(stderr, "%s: copy %u does not say which file it belongs to; copy it where it belongs: %s\n",
                     line.program, line.copyNumber, escapedControls(copy.path).c_str());
        return 2;
    }
    // Put back, it would take the place of the newer text for good: the user
    // who wants it all the same moves the file aside first.
    if (copy.olderThanFile) {
        std::fprintf(stderr,
                     "%s: %s was changed after copy %u was kept, and F2 would put the older text over that change; "
                     "to take the copy all the same, move the file aside first (the copy: %s)\n",
                     line.program, escapedControls(copy.document).c_str(), line.copyNumber,
                     escapedControls(copy.path).c_str());
        return 2;
    }
    line.action = StartAction::Edit;
    line.file = copy.document;
    line.textFrom = copy.path;
    return 0;
}

