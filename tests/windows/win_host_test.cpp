// The DOS services over Win32 against real directories of the Windows
// temporary directory: drives, the search with the file system's short
// names and attributes, names that lead back to their files, and saving.
#include "tests/windows/win_scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/dos.h"
#include "tests/support/dos_helpers.h"

namespace {

// Drives are numbered from A as 0, so 'D' - 'A' gives 3. The bits of GetLogicalDrives count the
// same way.
constexpr int DRIVE_D = 3, DRIVE_E = 4;

// A root directory reads back as an empty string, so a refused call needs a text of its own. No
// directory can be named "<refused>", since Windows allows neither bracket in a name.
std::string currentDirectory() {
    char out[65];
    return getCurrentDirectory(out) ? std::string(out) : std::string("<refused>");
}

// Hidden and system entries are listed too, because FindFirstFileW does not filter by attribute; a
// temporary file left by a save therefore shows up in the counts. The order is the file system's,
// so a caller expecting several names sorts them first.
std::vector<std::wstring> entriesOf(const WinScratch& scratch) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(scratch.wide(L"*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (std::wcscmp(found.cFileName, L".") != 0 && std::wcscmp(found.cFileName, L"..") != 0)
            names.push_back(found.cFileName);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

// Drive D: is a fresh directory and the current drive.
class WinHostTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so no two tests share this directory. As a
    // member it also outlives TearDown, which drops the drive mapping while the directory object
    // still exists.
    WinScratch scratch;

    void SetUp() override {
        ASSERT_TRUE(scratch.made()) << "no scratch directory";
        // The reset comes first because it would otherwise undo the mapping, and D: has to be
        // mapped before it can be selected. The drive is read back at the end, so no test body
        // runs on another drive.
        resetDosForTests();
        mapDriveForTests('D', scratch.host().c_str());
        selectDrive(DRIVE_D);
        ASSERT_EQ(getCurrentDrive(), DRIVE_D);
    }
    void TearDown() override { resetDosForTests(); }
};

TEST_F(WinHostTest, LongNamesAreListedByTheFileSystemsShortNames) {
    // The names differ in what they need: some fit eight and three characters as they are, others
    // are too long, contain spaces or have a long extension, and one has letters that code page
    // 437 lacks.
    ASSERT_TRUE(CreateDirectoryW(scratch.wide(L"work").c_str(), nullptr));
    for (const wchar_t* name : {L"work\\short.txt", L"work\\Mixed.Txt", L"work\\A long file name.txt",
                                L"work\\readme.markdown", L"work\\hidden.txt", L"work\\system.txt",
                                L"work\\locked.txt", L"work\\\u00FCber.txt", L"work\\\u65E5\u672C.txt"})
        ASSERT_TRUE(scratch.write(name, "x")) << WinScratch::utf8(name);
    ASSERT_TRUE(CreateDirectoryW(scratch.wide(L"work\\A long directory name").c_str(), nullptr));
    // Attributes are set only after all the files are written, since a read-only file could not be
    // opened for writing.
    SetFileAttributesW(scratch.wide(L"work\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(scratch.wide(L"work\\system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesW(scratch.wide(L"work\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // The directory is entered in upper case but is reported with the spelling it has on disk.
    changeDirectory("WORK");
    ASSERT_EQ(currentDirectory(), "work");

    std::vector<Found> expected = {
        {FILE_DIRECTORY, "."},
        {FILE_DIRECTORY, ".."},
        {0, scratch.shortName(L"work\\A long file name.txt")},
        {FILE_DIRECTORY, scratch.shortName(L"work\\A long directory name")},
        {FILE_HIDDEN, "hidden.txt"},
        {FILE_READ_ONLY, "locked.txt"},
        {0, "Mixed.Txt"},
        {0, scratch.shortName(L"work\\readme.markdown")},
        {0, "short.txt"},
        {FILE_SYSTEM, "system.txt"},
        {0, "\x81" "ber.txt"},  // code page 437's u-umlaut
        {0, scratch.shortName(L"work\\\u65E5\u672C.txt")},
    };
    // The search order is the names' upper-case order.
    std::sort(expected.begin() + 2, expected.end(), [](const Found& a, const Found& b) {
        // Copies are raised, so the expected names keep their own case: "Mixed.Txt" compares as
        // "MIXED.TXT" and falls between "locked.txt" and the short name of readme.markdown.
        // std::string compares characters as unsigned, which puts the name starting with 0x81
        // after every ASCII letter. The two dot entries are left out of the sort and stay in
        // front.
        std::string x = a.name, y = b.name;
        for (char& c : x) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        for (char& c : y) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        return x < y;
    });
    // Eight characters, a dot and three more make 12. A longer name would mean the volume gave no
    // short name, and the test stops here before comparing the search.
    for (const Found& f : expected) ASSERT_LE(f.name.size(), 12u) << f.name;
    // 0x1F sets the read-only, hidden, system, volume label and directory bits together. No label
    // entry is expected in the result even though its bit is set.
    EXPECT_EQ(search(0x1F), expected);

    // Without the hidden, system and directory bits only plain and
    // read-only files match.
    std::vector<Found> plain;
    // The dot entries carry the directory bit and drop out here as well, while locked.txt stays,
    // which leaves seven of the twelve entries.
    for (const Found& f : expected)
        if ((f.attributes & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY)) == 0) plain.push_back(f);
    EXPECT_EQ(search(0x01), plain);
}

TEST_F(WinHostTest, AShortNameLeadsToItsFileForReadingSavingAndPaths) {
    ASSERT_TRUE(scratch.write(L"A long file name.txt", "old text"));
    std::string shortName = scratch.shortName(L"A long file name.txt");
    EXPECT_EQ(openAndRead(shortName), "old text");
    std::string lower = shortName;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    EXPECT_EQ(openAndRead(lower), "old text") << "names match without regard to case";

    // The save must follow the short name to the existing file. Had it created a file literally
    // called by the short name, the old text would remain under the long name and the directory
    // would hold two entries.
    ASSERT_TRUE(save(shortName, "new text"));
    EXPECT_EQ(scratch.read(L"A long file name.txt"), "new text");
    EXPECT_EQ(entriesOf(scratch), std::vector<std::wstring>{L"A long file name.txt"});

    char path[HOST_PATH_SIZE];
    // The way back gives the long name: a DOS path with the short name becomes the host path of
    // the file as it is spelled on disk.
    ASSERT_TRUE(hostPathOf(("D:\\" + shortName).c_str(), path));
    EXPECT_EQ(std::string(path), scratch.host("A long file name.txt"));
}

TEST_F(WinHostTest, TheCurrentDirectoryIsSaidWithShortNamesWhereOwnNamesAreTooLong) {
    // The three names have 20, 21 and 20 characters, each past the 12 that a DOS name can hold, so
    // each part of the path needs its short form.
    std::wstring inner = L"first long directory\\second long directory\\third long directory";
    // CreateDirectoryW makes only the last part of a path, so the parents are created one by one
    // from the outside in.
    ASSERT_TRUE(CreateDirectoryW(scratch.wide(L"first long directory").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.wide(L"first long directory\\second long directory").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.wide(inner).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.wide(L"tiny").c_str(), nullptr));
    std::string first = scratch.shortName(L"first long directory");
    std::string second = scratch.shortName(L"first long directory\\second long directory");
    std::string third = scratch.shortName(inner);
    changeDirectory((first + "\\" + second + "\\" + third).c_str());
    EXPECT_EQ(currentDirectory(), first + "\\" + second + "\\" + third);
    changeDirectory("..");
    EXPECT_EQ(currentDirectory(), first + "\\" + second);
    // The leading backslash starts from the root of the drive; without it "tiny" would be looked
    // for inside the second directory.
    changeDirectory("\\tiny");
    EXPECT_EQ(currentDirectory(), "tiny");
    changeDirectory("..");
    // The root is an empty string, with neither a drive letter nor a backslash.
    EXPECT_EQ(currentDirectory(), "");
}

TEST_F(WinHostTest, EachDriveKeepsItsOwnCurrentDirectoryAndMissingDrivesAreRefused) {
    WinScratch other;
    ASSERT_TRUE(other.made());
    ASSERT_TRUE(CreateDirectoryW(scratch.wide(L"docs").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(other.wide(L"src").c_str(), nullptr));
    mapDriveForTests('E', other.host().c_str());
    changeDirectory("docs");
    // A drive letter without a backslash moves that drive's own directory and does not make the
    // drive current, so D: still answers with "docs" afterwards.
    changeDirectory("E:src");
    EXPECT_EQ(currentDirectory(), "docs");
    selectDrive(DRIVE_E);
    EXPECT_EQ(currentDirectory(), "src");
    ASSERT_TRUE(scratch.write(L"docs\\a.txt", "on D"));
    // E: is current here, yet "D:A.TXT" is resolved against the directory kept for D:, and so
    // reaches docs\a.txt.
    EXPECT_EQ(openAndRead("D:A.TXT"), "on D");

    // Windows knows nothing of the drives mapped for the test, so the search below stays above E.
    // It runs from Y, number 24, down to F, number 5, and takes the first letter whose bit is
    // clear.
    DWORD present = GetLogicalDrives();
    int missing = -1;
    for (int d = 'Y' - 'A'; d > DRIVE_E && missing < 0; --d)
        if (!(present & (1u << d))) missing = d;
    ASSERT_GE(missing, 0) << "every letter has a drive";
    selectDrive(missing);
    EXPECT_EQ(getCurrentDrive(), DRIVE_E);
    // 30 lies past Z, which is 25. A refused selection leaves the current drive as it was.
    selectDrive(30);
    EXPECT_EQ(getCurrentDrive(), DRIVE_E);
}

TEST_F(WinHostTest, SavingReplacesTheFileOnlyOnCommitAndKeepsItsAttributes) {
    ASSERT_TRUE(scratch.write(L"keep.txt", "old"));
    // The hidden attribute shows whether a commit carries attributes over: a plain new file put in
    // the old one's place would lack it.
    SetFileAttributesW(scratch.wide(L"keep.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    FileHandle h = createFile("KEEP.TXT");
    ASSERT_NE(h, NO_FILE);
    ASSERT_TRUE(writeFile(h, reinterpret_cast<const uint8_t*>("new"), 3));
    EXPECT_EQ(scratch.read(L"keep.txt"), "old") << "nothing changes before the commit";
    EXPECT_EQ(entriesOf(scratch).size(), 2u) << "the new text waits beside it";
    // The commit has to come before the close, because closing an uncommitted handle throws the
    // new text away, as the second half of this test shows.
    ASSERT_TRUE(commitFile(h));
    closeFile(h);
    EXPECT_EQ(scratch.read(L"keep.txt"), "new");
    EXPECT_TRUE(GetFileAttributesW(scratch.wide(L"keep.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(entriesOf(scratch), std::vector<std::wstring>{L"keep.txt"});

    // This time the handle is closed without a commit: the earlier text stays and the waiting file
    // disappears.
    h = createFile("KEEP.TXT");
    ASSERT_NE(h, NO_FILE);
    ASSERT_TRUE(writeFile(h, reinterpret_cast<const uint8_t*>("abandoned"), 9));
    closeFile(h);
    EXPECT_EQ(scratch.read(L"keep.txt"), "new");
    EXPECT_EQ(entriesOf(scratch), std::vector<std::wstring>{L"keep.txt"});

    ASSERT_TRUE(save("NEW.TXT", "made"));
    EXPECT_EQ(scratch.read(L"NEW.TXT"), "made");
}

TEST_F(WinHostTest, ReadOnlyFilesAndDirectoriesAreNotSavedOver) {
    ASSERT_TRUE(scratch.write(L"locked.txt", "kept"));
    SetFileAttributesW(scratch.wide(L"locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(CreateDirectoryW(scratch.wide(L"folder").c_str(), nullptr));
    // A refusal has to come from createFile itself, before any text is written. The entry count at
    // the end shows that none of the refused calls left a temporary file behind.
    EXPECT_EQ(createFile("LOCKED.TXT"), NO_FILE);
    EXPECT_EQ(createFile("FOLDER"), NO_FILE);
    EXPECT_EQ(createFile("MISSING\\NEW.TXT"), NO_FILE);
    EXPECT_EQ(openFile("FOLDER"), NO_FILE);
    EXPECT_EQ(scratch.read(L"locked.txt"), "kept");
    EXPECT_EQ(entriesOf(scratch).size(), 2u);
}

TEST_F(WinHostTest, AHardLinkedFileIsWrittenWhereItIsSoEveryNameSeesTheText) {
    ASSERT_TRUE(scratch.write(L"first.txt", "old"));
    // Hard links depend on the file system of the temporary directory; FAT volumes, for example,
    // have none.
    if (!CreateHardLinkW(scratch.wide(L"second.txt").c_str(), scratch.wide(L"first.txt").c_str(), nullptr))
        GTEST_SKIP() << "no hard links here";
    // Putting a new file in place of first.txt would leave second.txt with the old bytes. Reading
    // the new text through both names shows that the shared file itself was written.
    ASSERT_TRUE(save("FIRST.TXT", "new text"));
    EXPECT_EQ(scratch.read(L"first.txt"), "new text");
    EXPECT_EQ(scratch.read(L"second.txt"), "new text");
    EXPECT_EQ(entriesOf(scratch).size(), 2u) << "the copy of the old bytes is gone";
}

// The names entries of `dir` took while `act` ran, as the system tells of
// new and renamed entries.
template <typename Act>
std::vector<std::wstring> namesTakenDuring(const std::wstring& dir, Act act) {
    std::vector<std::wstring> names;
    // Full sharing lets `act` create, rename and delete entries while the directory is held open.
    constexpr DWORD SHARED = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Windows opens a directory this way only with FILE_FLAG_BACKUP_SEMANTICS.
    // FILE_FLAG_OVERLAPPED lets the reads run in the background, so that `act` can run on this
    // thread and the wait can time out.
    HANDLE watched = CreateFileW(dir.c_str(), FILE_LIST_DIRECTORY, SHARED, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (watched == INVALID_HANDLE_VALUE) return names;
    // ReadDirectoryChangesW requires a DWORD-aligned buffer. Being static keeps the 64 KiB off the
    // stack, but it also means that two calls must not run at once.
    alignas(DWORD) static char changes[64 * 1024];
    OVERLAPPED told{};
    told.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Each read has to be requested anew. The event is reset first, or the signal of the previous
    // batch would end the next wait at once. The FALSE keeps the watch to this directory, without
    // its subdirectories.
    auto watch = [&] {
        ResetEvent(told.hEvent);
        return ReadDirectoryChangesW(watched, changes, sizeof changes, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr,
                                     &told, nullptr);
    };
    // The first request must precede `act`, since the system starts recording changes with it.
    // Changes that arrive between later requests are held for the open handle.
    bool watching = watch();
    act();
    // A completed read of zero bytes means that the changes did not fit and were dropped, so the
    // loop ends there instead of parsing the buffer.
    DWORD got = 0;
    // The changes come in one or more batches; a quiet half second ends them.
    while (watching && WaitForSingleObject(told.hEvent, 500) == WAIT_OBJECT_0 &&
           GetOverlappedResult(watched, &told, &got, FALSE) && got > 0) {
        for (DWORD at = 0;;) {
            // Records are chained by byte offsets, and an offset of 0 marks the last. The name has
            // no terminator and its length is in bytes: "first.txt" is reported as 18, which gives
            // 9 characters.
            auto* change = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(changes + at);
            if (change->Action == FILE_ACTION_ADDED || change->Action == FILE_ACTION_RENAMED_NEW_NAME)
                names.emplace_back(change->FileName, change->FileNameLength / sizeof(wchar_t));
            if (change->NextEntryOffset == 0) break;
            at += change->NextEntryOffset;
        }
        watching = watch();
    }
    // A quiet end leaves one read outstanding on the buffer and the event, so it is cancelled
    // before the handles are closed.
    CancelIo(watched);
    CloseHandle(told.hEvent);
    CloseHandle(watched);
    return names;
}

// The form is ".quire-", 7 characters, then 6 more, then the ending, hence the 13.
// ".quire-WHOLE0-first.txt.old" has 13 + 14 = 27 characters. The length is checked first, so that
// reading from position 13 stays inside the name. Case is ignored in the ending because the save
// may spell the file as "FIRST.TXT".
bool isWholeCopyNameOf(const std::wstring& name, const std::wstring& file) {
    const std::wstring ending = L"-" + file + L".old";
    return name.size() == 13 + ending.size() && name.compare(0, 7, L".quire-") == 0 &&
           _wcsicmp(name.c_str() + 13, ending.c_str()) == 0;
}

// With nowhere else to keep them, the old bytes of a file written in place
// go beside it; once whole they are named for the file, so that should the
// save be killed before it is done, the next save there, clearing what
// killed saves left, keeps them.
TEST_F(WinHostTest, OldBytesKeptBesideAFileTakeANameNoClearingTouches) {
    ASSERT_TRUE(scratch.write(L"first.txt", "old"));
    if (!CreateHardLinkW(scratch.wide(L"second.txt").c_str(), scratch.wide(L"first.txt").c_str(), nullptr))
        GTEST_SKIP() << "no hard links here";
    // The copy is gone again once the save is done, so a listing afterwards could not show its
    // name; it has to be observed during the save.
    std::vector<std::wstring> taken = namesTakenDuring(scratch.wide(), [] { ASSERT_TRUE(save("FIRST.TXT", "new")); });
    auto wholeCopy = [](const std::wstring& name) { return isWholeCopyNameOf(name, L"first.txt"); };
    EXPECT_TRUE(std::any_of(taken.begin(), taken.end(), wholeCopy))
        << "the whole copy took no name of its own; names taken: " << testing::PrintToString(taken);

    // What a save killed while copying leaves, and what one killed while
    // writing leaves.
    ASSERT_TRUE(scratch.write(L".quire-HALF00", "o"));
    // Only this name has the full form with the file's name and ".old". The next save removes the
    // half copy above and leaves this one with its content.
    ASSERT_TRUE(scratch.write(L".quire-WHOLE0-first.txt.old", "new"));
    ASSERT_TRUE(save("FIRST.TXT", "newer"));
    EXPECT_EQ(scratch.read(L"second.txt"), "newer");
    std::vector<std::wstring> left = entriesOf(scratch);
    // The directory listing has no promised order. Sorted, the dot puts the kept copy ahead of the
    // two linked names.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::wstring>{L".quire-WHOLE0-first.txt.old", L"first.txt", L"second.txt"}));
    EXPECT_EQ(scratch.read(L".quire-WHOLE0-first.txt.old"), "new");
}

TEST_F(WinHostTest, PrivateFilesAppearWholeUnderTheirNameOrNotAtAll) {
    std::string dir = scratch.host();
    std::string target = scratch.host("kept.save");
    FileHandle h = createPrivateFile(dir.c_str());
    ASSERT_NE(h, NO_FILE);
    ASSERT_TRUE(writeFile(h, reinterpret_cast<const uint8_t*>("first"), 5));
    // The last argument says whether an existing file may be replaced. The name is still free
    // here, so false is enough.
    EXPECT_EQ(publishFile(h, target.c_str(), false), PublishResult::Published);
    closeFile(h);
    EXPECT_EQ(scratch.read(L"kept.save"), "first");

    h = createPrivateFile(dir.c_str());
    ASSERT_TRUE(writeFile(h, reinterpret_cast<const uint8_t*>("second"), 6));
    EXPECT_EQ(publishFile(h, target.c_str(), false), PublishResult::NameTaken);
    EXPECT_EQ(scratch.read(L"kept.save"), "first");
    // A refusal for a taken name does not use up the handle: the same private file is published on
    // the second try.
    EXPECT_EQ(publishFile(h, target.c_str(), true), PublishResult::Published);
    closeFile(h);
    EXPECT_EQ(scratch.read(L"kept.save"), "second");

    h = createPrivateFile(dir.c_str());
    closeFile(h);
    EXPECT_EQ(entriesOf(scratch), std::vector<std::wstring>{L"kept.save"}) << "an abandoned one leaves nothing";
    EXPECT_TRUE(removeHostFile(target.c_str()));
    EXPECT_TRUE(entriesOf(scratch).empty());
}

TEST_F(WinHostTest, TheStateDirectoryIsQuireInTheLocalApplicationData) {
    wchar_t saved[MAX_PATH];
    // The result is 0 for an unset variable and at least MAX_PATH when the value does not fit, so
    // only a length between the two means that `saved` holds the value.
    DWORD had = GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH);
    SetEnvironmentVariableW(L"LOCALAPPDATA", scratch.wide().c_str());
    char dir[HOST_PATH_SIZE];
    bool made = stateDirectory(dir);
    // The variable is put back before the first assertion, because a failing ASSERT returns at
    // once and would leave later tests in this process with the scratch directory. A null value
    // removes the variable again.
    SetEnvironmentVariableW(L"LOCALAPPDATA", had > 0 && had < MAX_PATH ? saved : nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(std::string(dir), scratch.host("quire"));
    DWORD a = GetFileAttributesW(scratch.wide(L"quire").c_str());
    EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY));
}

TEST(WinHostNames, TheCommandLinesFileSplitsAtEitherSeparatorAndKeepsRoots) {
    // A root keeps its separator, because "C:" alone means the current directory of that drive and
    // not its root. A bare name gets "." as its directory, and a path ending in a separator gets
    // an empty name. Separators inside the directory stay as they were typed.
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
    } cases[] = {
        {"notes.txt", ".", "notes.txt"},
        {"docs\\notes.txt", "docs", "notes.txt"},
        {"docs/sub/notes.txt", "docs/sub", "notes.txt"},
        {"C:\\notes.txt", "C:\\", "notes.txt"},
        {"C:/notes.txt", "C:/", "notes.txt"},
        {"C:notes.txt", "C:", "notes.txt"},
        {"\\notes.txt", "\\", "notes.txt"},
        {"D:\\a\\b\\", "D:\\a\\b", ""},
    };
    for (const Case& c : cases) {
        char directory[HOST_PATH_SIZE], name[HOST_PATH_SIZE];
        ASSERT_TRUE(splitHostName(c.path, directory, name)) << c.path;
        EXPECT_STREQ(directory, c.directory) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
}

TEST_F(WinHostTest, TheCommandLinesFileIsToldApartBeforeTheConsoleIsTaken) {
    ASSERT_TRUE(scratch.write(L"there.txt", "x"));
    ASSERT_TRUE(CreateDirectoryW(scratch.wide(L"folder").c_str(), nullptr));
    std::string dir = scratch.host();
    const char* reason = nullptr;
    EXPECT_EQ(lookAtHostFile(scratch.host("there.txt").c_str(), dir.c_str(), &reason), HostFileKind::Readable);
    EXPECT_EQ(lookAtHostFile(scratch.host("folder").c_str(), dir.c_str(), &reason), HostFileKind::Directory);
    EXPECT_EQ(lookAtHostFile(scratch.host("new.txt").c_str(), dir.c_str(), &reason), HostFileKind::Missing);
    // The directory is passed separately from the file, so a missing file in an existing
    // directory, a directory that is missing and a plain file used as a directory get three
    // different answers.
    std::string gone = scratch.host("gone");
    EXPECT_EQ(lookAtHostFile((gone + "/new.txt").c_str(), gone.c_str(), &reason), HostFileKind::NoDirectory);
    std::string file = scratch.host("there.txt");
    EXPECT_EQ(lookAtHostFile((file + "/new.txt").c_str(), file.c_str(), &reason), HostFileKind::NotADirectory);
    // NUL names a Windows device in whatever directory it is given, so it counts as neither
    // readable nor missing.
    EXPECT_EQ(lookAtHostFile("NUL", ".", &reason), HostFileKind::Special);
    // A null result means that the directory can be listed; otherwise the result is a reason.
    EXPECT_EQ(whyUnlistable(dir.c_str()), nullptr);
    EXPECT_NE(whyUnlistable(gone.c_str()), nullptr);
}

}  // namespace
