#include "console/terminal/recovery_file.h"

#include <cstring>
#include <initializer_list>

#include "host/dos.h"
#include "editor/editor.h"
#include "store/line_store.h"

namespace {

constexpr char SUFFIX[] = ".save";

void composeName(char* out, const uint8_t* text, size_t length) {
    size_t room = RECOVERY_NAME_SIZE - sizeof SUFFIX;
    if (length > room) length = room;
    std::memcpy(out, text, length);
    std::memcpy(out + length, SUFFIX, sizeof SUFFIX);
}

bool documentIsOneEmptyLine() {
    if (editor.lineCount > 1) return false;
    locateLine(1);
    loadWorkingLine();
    return workingLine.length == 0;
}

bool writeDocument(FileHandle handle) {
    static const uint8_t CRLF[2] = {0x0D, 0x0A};
    locateLine(1);
    for (unsigned n = 1; n <= editor.lineCount; ++n) {
        loadWorkingLine();
        if (!writeFile(handle, workingLine.text, workingLine.length)) return false;
        if (n < editor.lineCount && !writeFile(handle, CRLF, 2)) return false;
        // One step along the chain instead of a walk from the top per line.
        linePosition.previous = linePosition.current;
        linePosition.current = nextLineLink(linePosition.current);
    }
    return true;
}

}  // namespace

RecoveryNames recoveryNames(const PathText& path, const FileName& name) {
    RecoveryNames names{};
    // The path's name field may be padded with zeros up to its length.
    size_t pathLength = path.length < sizeof path.text ? path.length : sizeof path.text;
    pathLength = strnlen(reinterpret_cast<const char*>(path.text), pathLength);
    composeName(names.beside, path.text, pathLength);
    size_t nameLength = strnlen(reinterpret_cast<const char*>(name.name), sizeof name.name);
    composeName(names.fallback, name.name, nameLength);
    return names;
}

RecoveryOutcome writeRecoveryFile(char* writtenTo) {
    if (editor.lineCount == 0 || documentIsOneEmptyLine()) return RecoveryOutcome::NotNeeded;
    RecoveryNames names = recoveryNames(pathText, fileName);
    FileHandle handle = NO_FILE;
    // A recovery file left from an earlier time is kept; the document then
    // goes to the first free numbered name rather than being lost.
    for (char number = '1'; number <= '9' && handle == NO_FILE; ++number) {
        for (const char* name : {names.beside, names.fallback}) {
            std::memcpy(writtenTo, name, RECOVERY_NAME_SIZE);
            if (number > '1') {
                size_t length = std::strlen(writtenTo);
                if (length + 2 > RECOVERY_NAME_SIZE) continue;
                writtenTo[length] = number;
                writtenTo[length + 1] = 0;
            }
            handle = createNewFile(writtenTo);
            if (handle != NO_FILE) break;
        }
    }
    if (handle == NO_FILE) return RecoveryOutcome::Failed;
    bool written = writeDocument(handle);
    closeFile(handle);
    return written ? RecoveryOutcome::Written : RecoveryOutcome::Failed;
}
