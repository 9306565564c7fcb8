// The recovery file: the document kept when the program must end without
// the user saving it.
#include <cstring>
#include <initializer_list>

#include "editor/editor.h"
#include "files/files.h"
#include "host/dos.h"
#include "store/line_store.h"

namespace {

constexpr char SUFFIX[] = ".save";

// `text` with ".save" added; nothing at all for an empty text, which would
// otherwise name a hidden ".save" wherever the working directory is.
void composeName(char* out, const uint8_t* text, size_t length) {
    out[0] = 0;
    if (length == 0) return;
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
            if (name[0] == 0) continue;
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
