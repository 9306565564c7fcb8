// The current file's name, its full path and the name line on row 24.
#include <cstring>

#include "console/console.h"
#include "files/files.h"

FileName fileName = {{'N', 'O', 'N', 'A', 'M', 'E', '.', 'D', 'O', 'C', 0, 0, 0}};
PathText pathText;
char pathAnchor[HOST_PATH_SIZE];

namespace {

constexpr int NAME_LINE_ROW = 24;
constexpr size_t NAME_FIELD = sizeof(FileName::name);

// The path is drive, directory, a backslash and the 13-byte name field, whose
// last byte is always the zero that ends the text for createFile.
constexpr size_t MAX_DIRECTORY_PREFIX = sizeof(PathText::text) - 1 - NAME_FIELD;

}  // namespace

// A directory that the path cannot hold exactly (the host could not say it
// in 64 bytes, or drive and directory leave no room for the name) gives an
// empty path: the name line is blank and Save is refused with the ERROR
// banner. Cutting the directory short, or keeping an older path, would make
// Save write somewhere other than where the document came from.
void buildPath() {
    // The composed path begins with its drive and the root: it names its
    // file by itself.
    pathAnchor[0] = 0;
    char directory[65];
    size_t n = 0;
    if (getCurrentDirectory(directory)) {
        directory[64] = 0;
        size_t directoryLength = std::strlen(directory);
        if (3 + directoryLength <= MAX_DIRECTORY_PREFIX) {
            pathText.text[0] = static_cast<uint8_t>('A' + getCurrentDrive());
            pathText.text[1] = ':';
            pathText.text[2] = '\\';
            std::memcpy(pathText.text + 3, directory, directoryLength);
            n = 3 + directoryLength;
            // The root's own backslash is the one that goes before the name.
            if (n == 3) n = 2;
        }
    }
    if (n == 0) {
        std::memset(pathText.text, 0, sizeof pathText.text);
        pathText.length = 0;
    } else {
        pathText.text[n] = '\\';
        std::memcpy(pathText.text + n + 1, fileName.name, NAME_FIELD);
        pathText.text[n + NAME_FIELD] = 0;
        pathText.length = static_cast<uint8_t>(n + NAME_FIELD);
    }
    drawNameLine();
    prepareCrashCopy();
}

void drawNameLine() {
    size_t shown = pathText.length < SCREEN_COLS ? pathText.length : SCREEN_COLS;
    writeRun(NAME_LINE_ROW, 0, {pathText.text, shown}, ATTR_NAME_LINE);
    clearArea(NAME_LINE_ROW, static_cast<int>(shown), NAME_LINE_ROW, SCREEN_COLS - 1, ATTR_NAME_LINE);
}
