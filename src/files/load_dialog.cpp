// The Load dialog: a picker over the current directory, files first, then
// directories, in the order the directory search gives them.
//
// The list lives in blocks borrowed from the line store's pool, one entry a
// block, linked through bytes 0-1:
//   file entry:      [2..14] the 13-byte name field
//   directory entry: [2] the marker 0x10 (shown as a right triangle),
//                    [3..15] the name field
// and every byte of 2..21 after the first zero is zero, so that what an
// earlier owner left in a reused block never shows. Bytes 22..31 are not
// touched.
//
// The directories are listed before the files, though shown after them: in a
// directory with more entries than the pool has blocks, or with a document
// filling the pool, the files are cut and the directories ("." and ".."
// first, from the store's reserve if need be) keep their room, so the user
// can always leave.
#include <cstring>

#include "console/console.h"
#include "console/cp437.h"
#include "editor/editor.h"
#include "files/files.h"
#include "host/dos.h"
#include "store/line_store.h"

namespace {

constexpr int BOX_ROW = 2;
constexpr int BOX_COLUMN = 48;
constexpr int BOX_WIDTH = 30;
constexpr int PATTERN_ROW = 3;
constexpr int PATTERN_COLUMN = 50;
constexpr int FIRST_LIST_ROW = 5;  // screen row of list row 1
constexpr int MARGIN_COLUMN = 53;  // the blank before each entry's text
constexpr int BAR_WIDTH = 20;      // margin and the 19 shown characters
constexpr unsigned LIST_ROWS = 16;
constexpr unsigned PAGE = LIST_ROWS - 1;

constexpr int BOX_ROWS = 4 + static_cast<int>(LIST_ROWS);
constexpr auto LOAD_BOX_CHARS = cp437Rows<
    "┌─Load File──────────────────╖",
    "│                            ║",
    "├────────────────────────────╢",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "│   │                    │   ║",
    "╘════════════════════════════╝">();
static_assert(LOAD_BOX_CHARS.size() == BOX_WIDTH * BOX_ROWS);
// The bar fills exactly the space between a list row's inner rules.
static_assert(LOAD_BOX_CHARS[3 * BOX_WIDTH + MARGIN_COLUMN - BOX_COLUMN - 1] != ' ' &&
              LOAD_BOX_CHARS[3 * BOX_WIDTH + MARGIN_COLUMN - BOX_COLUMN + BAR_WIDTH] != ' ');
constexpr BoxImage LOAD_DIALOG_BOX{BOX_WIDTH, BOX_ROWS, ATTR_LOAD_BOX, LOAD_BOX_CHARS.data()};

constexpr uint8_t PATTERN[] = {'*', '.', '*'};
constexpr char SEARCH_PATTERN[] = "*.*";
constexpr uint8_t FILE_PASS_MASK = FILE_READ_ONLY | FILE_HIDDEN | FILE_SYSTEM;
constexpr uint8_t DIRECTORY_PASS_MASK = FILE_PASS_MASK | FILE_VOLUME_LABEL | FILE_DIRECTORY;

// Entry block layout.
constexpr size_t ENTRY_TEXT = 2;
constexpr size_t ENTRY_TEXT_BYTES = 20;
constexpr size_t NAME_FIELD = sizeof(FileName::name);
constexpr size_t SHOWN_BYTES = BAR_WIDTH - 1;
constexpr uint8_t DIRECTORY_MARKER = 0x10;
static_assert(ENTRY_TEXT + 1 + NAME_FIELD <= ENTRY_TEXT + ENTRY_TEXT_BYTES);
static_assert(ENTRY_TEXT + ENTRY_TEXT_BYTES <= BLOCK_SIZE);

// Invariants while count() > 0: 1 <= selectedIndex <= count();
// 1 <= highlightRow <= 16; highlightRow <= selectedIndex; and the window's
// last entry (selectedIndex - highlightRow + 16) is within the list whenever
// the list is longer than the window.
struct LoadDialogState {
    BlockHandle listHead;
    uint16_t fileCount;
    uint16_t directoryCount;
    uint16_t selectedIndex;
    uint16_t highlightRow;
    BlockHandle selectedEntry;

    unsigned count() const { return unsigned{fileCount} + directoryCount; }
};

LoadDialogState dialog;

BlockHandle entryLink(BlockHandle entry) {
    const uint8_t* b = blockBytes(entry);
    return static_cast<BlockHandle>(b[0] | b[1] << 8);
}

void setEntryLink(BlockHandle entry, BlockHandle next) {
    uint8_t* b = blockBytes(entry);
    b[0] = static_cast<uint8_t>(next & 0xFF);
    b[1] = static_cast<uint8_t>(next >> 8);
}

// The entries of one pass, in search order.
struct EntryChain {
    BlockHandle head;
    BlockHandle tail;
};

// Takes a block for the entry the search has just found and appends it. A
// pool with no block left ends the pass: the chain is what fitted.
bool appendFoundEntry(EntryChain& chain, bool directory) {
    if (blocksToBorrow() == 0) return false;
    BlockHandle entry = allocateBlock();
    setEntryLink(entry, 0);
    if (chain.head == 0)
        chain.head = entry;
    else
        setEntryLink(chain.tail, entry);
    chain.tail = entry;
    uint8_t* text = blockBytes(entry) + ENTRY_TEXT;
    if (directory) {
        text[0] = DIRECTORY_MARKER;
        ++text;
        ++dialog.directoryCount;
    } else {
        ++dialog.fileCount;
    }
    std::memcpy(text, transferArea + TRANSFER_NAME, NAME_FIELD);
    return true;
}

// Lists what the search finds for `mask`, keeping only directories when
// `directories` is set, until the pool runs out.
EntryChain listPass(uint8_t mask, bool directories) {
    EntryChain chain{0, 0};
    for (bool found = findFirst(SEARCH_PATTERN, mask); found; found = findNext()) {
        bool isDirectory = (transferArea[TRANSFER_ATTRIBUTE] & FILE_DIRECTORY) != 0;
        if (isDirectory != directories) continue;
        if (!appendFoundEntry(chain, directories)) break;
    }
    return chain;
}

void clearTails() {
    for (BlockHandle e = dialog.listHead; e != 0; e = entryLink(e)) {
        uint8_t* text = blockBytes(e) + ENTRY_TEXT;
        size_t end = 0;
        while (end < ENTRY_TEXT_BYTES && text[end] != 0) ++end;
        std::memset(text + end, 0, ENTRY_TEXT_BYTES - end);
    }
}

void drawEntryList() {
    BlockHandle top = dialog.listHead;
    for (unsigned i = dialog.highlightRow; i < dialog.selectedIndex; ++i) top = entryLink(top);
    BlockHandle entry = top;
    for (unsigned i = 1; i < dialog.highlightRow; ++i) entry = entryLink(entry);
    dialog.selectedEntry = entry;

    static constexpr uint8_t MARGIN[] = {' '};
    entry = top;
    for (unsigned row = 0; row < LIST_ROWS && entry != 0; ++row, entry = entryLink(entry)) {
        int screenRow = FIRST_LIST_ROW + static_cast<int>(row);
        writeRun(screenRow, MARGIN_COLUMN, textOf(MARGIN), ATTR_LOAD_BOX);
        writeRun(screenRow, MARGIN_COLUMN + 1, {blockBytes(entry) + ENTRY_TEXT, SHOWN_BYTES}, ATTR_LOAD_BOX);
    }
    setAttributes(FIRST_LIST_ROW + dialog.highlightRow - 1, MARGIN_COLUMN, BAR_WIDTH, ATTR_INVERSE);
}

// The blocks go back in list order.
void releaseEntryList() {
    BlockHandle entry = dialog.listHead;
    while (entry != 0) {
        BlockHandle next = entryLink(entry);
        releaseBlock(entry);
        entry = next;
    }
    dialog.listHead = dialog.selectedEntry = 0;
    dialog.fileCount = dialog.directoryCount = 0;
}

// Box, pattern and a fresh list of the current directory, selection on
// entry 1.
void listDirectoryEntries() {
    paintBox(LOAD_DIALOG_BOX, BOX_ROW, BOX_COLUMN);
    writeRun(PATTERN_ROW, PATTERN_COLUMN, textOf(PATTERN), ATTR_LOAD_BOX);
    dialog = LoadDialogState{0, 0, 0, 1, 1, 0};
    // Both passes see one reading of the directory: nothing waits on the user
    // between them, and the files and directories listed then agree.
    beginDirectorySnapshot();
    EntryChain directories = listPass(DIRECTORY_PASS_MASK, true);
    EntryChain files = listPass(FILE_PASS_MASK, false);
    endDirectorySnapshot();
    if (files.head != 0) setEntryLink(files.tail, directories.head);
    dialog.listHead = files.head != 0 ? files.head : directories.head;
    clearTails();
    if (dialog.count() > 0) drawEntryList();
}

void moveUp() {
    --dialog.selectedIndex;
    if (dialog.highlightRow > 1) --dialog.highlightRow;
}

void moveDown() {
    ++dialog.selectedIndex;
    if (dialog.highlightRow < LIST_ROWS) ++dialog.highlightRow;
}

void entryPageUp() {
    unsigned above = dialog.selectedIndex - dialog.highlightRow;
    if (above > PAGE) {
        dialog.selectedIndex = static_cast<uint16_t>(dialog.selectedIndex - PAGE);
    } else if (dialog.selectedIndex > PAGE) {
        dialog.selectedIndex = static_cast<uint16_t>(dialog.selectedIndex - PAGE);
        dialog.highlightRow = dialog.selectedIndex;
    } else {
        dialog.selectedIndex = 1;
        dialog.highlightRow = 1;
    }
}

void entryPageDown() {
    unsigned n = dialog.count();
    if (n <= LIST_ROWS) {
        dialog.selectedIndex = static_cast<uint16_t>(n);
        dialog.highlightRow = static_cast<uint16_t>(n);
        return;
    }
    unsigned rest = n - dialog.selectedIndex + 1;
    unsigned below = rest - (LIST_ROWS + 1 - dialog.highlightRow);
    if (below > PAGE) {
        dialog.selectedIndex = static_cast<uint16_t>(dialog.selectedIndex + PAGE);
    } else if (rest > PAGE) {
        dialog.selectedIndex = static_cast<uint16_t>(dialog.selectedIndex + PAGE);
        dialog.highlightRow = static_cast<uint16_t>(2 * LIST_ROWS - rest);
    } else {
        dialog.selectedIndex = static_cast<uint16_t>(n);
        dialog.highlightRow = static_cast<uint16_t>(LIST_ROWS);
    }
}

void copyName(const uint8_t* from, uint8_t (&to)[NAME_FIELD]) {
    std::memcpy(to, from, NAME_FIELD);
    to[NAME_FIELD - 1] = 0;
}

// The name is copied out and the list given back before the file is read:
// the entry blocks are then free for the file's lines, so a file that fits
// the pool loads however long the directory is.
void loadSelectedFile() {
    uint8_t name[NAME_FIELD];
    copyName(blockBytes(dialog.selectedEntry) + ENTRY_TEXT, name);
    releaseEntryList();
    (void)loadNamedFile(name);  // a failure has shown the ERROR banner
}

void enterSelectedDirectory() {
    uint8_t name[NAME_FIELD];
    copyName(blockBytes(dialog.selectedEntry) + ENTRY_TEXT + 1, name);
    releaseEntryList();
    // A directory that cannot be entered lists the current one again.
    changeDirectory(reinterpret_cast<const char*>(name));
}

enum class DialogStep { Browse, Relist, Close };

DialogStep dialogKey(uint8_t scan) {
    unsigned n = dialog.count();
    switch (scan) {
        case SCAN_UP:
            if (n == 0 || dialog.selectedIndex == 1) return DialogStep::Browse;
            moveUp();
            break;
        case SCAN_DOWN:
            if (n == 0 || dialog.selectedIndex == n) return DialogStep::Browse;
            moveDown();
            break;
        case SCAN_PGUP:
            if (n == 0) return DialogStep::Browse;
            entryPageUp();
            break;
        case SCAN_PGDN:
            if (n == 0) return DialogStep::Browse;
            entryPageDown();
            break;
        case SCAN_ENTER:
            if (n == 0) return DialogStep::Close;
            if (dialog.selectedIndex <= dialog.fileCount) {
                loadSelectedFile();
                return DialogStep::Close;
            }
            enterSelectedDirectory();
            return DialogStep::Relist;
        case SCAN_ESC:
            releaseEntryList();
            return DialogStep::Close;
        default:
            return DialogStep::Browse;
    }
    drawEntryList();
    return DialogStep::Browse;
}

}  // namespace

void runLoadDialog() {
    hideCursor();
    DialogStep step = DialogStep::Relist;
    while (step != DialogStep::Close) {
        if (step == DialogStep::Relist) listDirectoryEntries();
        // Pasted text is no choice: a line break in it must not load a file.
        step = dialogKey(readTypedKey().scan);
    }
    showCursor();
}

namespace {

void nameField(const uint8_t name[13], uint8_t field[NAME_FIELD]) {
    std::memset(field, 0, NAME_FIELD);
    for (size_t i = 0; i + 1 < NAME_FIELD && name[i] != 0; ++i) field[i] = name[i];
}

void adoptName(const uint8_t field[NAME_FIELD]) {
    std::memcpy(fileName.name, field, NAME_FIELD);
    buildPath();
}

}  // namespace

bool loadNamedFile(const uint8_t name[13]) {
    uint8_t field[NAME_FIELD];
    nameField(name, field);
    FileHandle handle = openFile(reinterpret_cast<const char*>(field));
    if (handle == NO_FILE) {
        showError();
        return false;
    }
    bool read = readDocument(handle);
    closeFile(handle);
    if (read) adoptName(field);
    return read;
}

bool loadFileBytes(const FileBytes& file, const uint8_t name[13]) {
    uint8_t field[NAME_FIELD];
    nameField(name, field);
    if (!readDocumentFrom(file)) return false;
    adoptName(field);
    return true;
}
