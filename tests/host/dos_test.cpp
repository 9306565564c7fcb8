// Host services against real temporary directories: drives and current
// directories, the directory search and its names, reading and saving.
#include <gtest/gtest.h>
#include <grp.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/dos.h"
#include "tests/support/dos_helpers.h"
#include "tests/support/key_script.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

// Drives are numbered from A: as 0.
constexpr int DRIVE_C = 2, DRIVE_D = 3, DRIVE_E = 4;

void writeHostFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, because nothing is inserted into the
// stream. Tests that must tell a missing file from an empty one also look at the directory's
// names.
std::string readHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// These are the raw host names, with hidden files and temporaries the editor's own search leaves
// out, so a test can show that a save left nothing behind. They are sorted because the host
// returns entries in no fixed order.
std::vector<std::string> hostNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The longest path is 64 bytes plus the terminating zero. The buffer is filled with 'x' first, so
// a refusal that forgets to empty it is caught. "<refused>" keeps that case apart from the root,
// which is an empty string.
std::string currentDirectory() {
    char out[65];
    std::memset(out, 'x', sizeof out);
    if (!getCurrentDirectory(out)) {
        EXPECT_EQ(out[0], 0) << "a refused directory must not leave a partial path";
        return "<refused>";
    }
    return out;
}

// The permission tests call this after giving up privileges. If the write bit still does not bind
// the process, their results would mean nothing and they skip.
bool writesDespitePermissions(const fs::path& path) { return access(path.c_str(), W_OK) == 0; }

// Drive D: is a fresh temporary directory and the current drive.
class DosTest : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    fs::path root;

    void SetUp() override {
        root = scratch.path();
        ASSERT_FALSE(root.empty()) << "no scratch directory";
        // A reset puts the editor back on C:, so mapping D: and selecting it have to come
        // afterwards. Tests that reset part way through repeat both steps.
        resetDosForTests();
        mapDriveForTests('D', root.c_str());
        selectDrive(DRIVE_D);
        ASSERT_EQ(getCurrentDrive(), DRIVE_D);
    }
    void TearDown() override { resetDosForTests(); }
};

TEST_F(DosTest, StartsOnDriveCInTheWorkingDirectory) {
    char saved[PATH_MAX];
    // The working directory belongs to the whole test process. It is saved here and restored
    // before the expectations, so later tests start from the same place whatever the result.
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    fs::create_directories(root / "start");
    ASSERT_EQ(chdir((root / "start").c_str()), 0);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    resetDosForTests();
    std::string result = currentDirectory();
    int drive = getCurrentDrive();
    ASSERT_EQ(chdir(saved), 0);

    EXPECT_EQ(drive, DRIVE_C);
    // Skipping the first byte drops the leading slash: "/tmp/x/start" becomes "tmp\x\start", the
    // form in which the editor gives a current directory, without drive or leading separator.
    std::string expected = cwd + 1;
    for (char& c : expected)
        if (c == '/') c = '\\';
    EXPECT_EQ(result, expected);
}

// Mapped for a test, C: names nothing outside its directory: not by an
// absolute name, nor by ".." from its root.
TEST_F(DosTest, DriveCMappedForATestStaysInsideItsDirectory) {
    // The working directory as C: shows it, aliases and all: the directory
    // the tests run in may have a name too long to be shown as it is.
    selectDrive(DRIVE_C);
    const std::string unmapped = currentDirectory();
    fs::create_directories(root / "c" / "inner");
    writeHostFile(root / "c" / "inner" / "in.txt", "inside");
    mapDriveForTests('C', (root / "c").c_str());
    selectDrive(DRIVE_C);
    EXPECT_EQ(currentDirectory(), "");
    EXPECT_EQ(openAndRead("C:\\inner\\in.txt"), "inside");
    // The absolute name is looked up below the mapped directory, where there is no etc, so the
    // host's own file of that name is out of reach.
    EXPECT_EQ(openAndRead("C:\\etc\\passwd"), "<no file>");
    EXPECT_FALSE(save("..\\escaped.txt", "x"));
    EXPECT_TRUE(save("\\top.txt", "top"));
    EXPECT_EQ(readHostFile(root / "c" / "top.txt"), "top");
    EXPECT_FALSE(fs::exists(root / "escaped.txt"));

    mapDriveForTests('C', nullptr);
    EXPECT_FALSE(unmapped.empty());
    EXPECT_EQ(currentDirectory(), unmapped) << "unmapped, C: is the whole file system again";
}

TEST_F(DosTest, StartedInADirectoryWithAnAliasTheNameLineAgreesWithTheListing) {
    // Sorted, the entries compete for the same aliases: the own name LONGNA~1
    // is taken, the file gets LONGNA~1.TXT, the directories ~2, ~3 and ~4.
    writeHostFile(root / "LONGNA~1", "");
    writeHostFile(root / "longnames-a1.txt", "");
    for (const char* dir : {"longnames-b2x", "longnames-c3x", "longnames-d4x"}) fs::create_directory(root / dir);
    // The mask 0x10 adds directories to the ordinary files. The names without an extension share
    // one series of numbers, and the .TXT file has its own, which is why LONGNA~1.TXT can stand
    // beside LONGNA~1.
    const std::vector<Found> listed = search(0x10);
    ASSERT_EQ(listed, (std::vector<Found>{{0, "LONGNA~1"}, {0, "LONGNA~1.TXT"}, {0x10, "LONGNA~2"},
                                          {0x10, "LONGNA~3"}, {0x10, "LONGNA~4"}}));

    // Started afresh in longnames-c3x, the name line names it without a
    // listing, and the listing that follows still shows every entry as above.
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir((root / "longnames-c3x").c_str()), 0);
    // The reset makes the editor forget the aliases it gave during the listing above. It has to
    // work out LONGNA~3 again from the directory's contents, and it must arrive at the same
    // number.
    resetDosForTests();
    std::string started = currentDirectory();
    ASSERT_EQ(chdir(saved), 0);
    // The expected text takes the scratch directory to lie directly in /tmp under a name short
    // enough to be shown as it is.
    EXPECT_EQ(started, "tmp\\" + root.filename().string() + "\\LONGNA~3");
    mapDriveForTests('D', root.c_str());
    selectDrive(DRIVE_D);
    EXPECT_EQ(search(0x10), listed);
}

// A directory of names that share their beginning: each alias number in
// turn, the tail taking the base's room as the number grows, numbers taken
// by own names skipped, and another extension counting on its own.
TEST_F(DosTest, NamesSharingABeginningTakeEveryFreeNumberInTurn) {
    writeHostFile(root / "LONGN~12", "");  // an own name an alias must not take
    writeHostFile(root / "longnames.txt", "");
    // "longnames-001" has 13 characters, one more than can be shown, so all 120 directories need
    // an alias.
    for (int i = 1; i <= 120; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "longnames-%03d", i);
        fs::create_directory(root / name);
    }
    std::vector<std::string> expected{"LONGN~12", "LONGNA~1.TXT"};
    // The numbers 1 to 121 without the taken 12 give 120 aliases. Each stays at eight characters
    // because the base shrinks as the number grows: LONGNA~9, LONGN~10, LONG~100.
    for (int n = 1; n <= 121; ++n)
        if (n != 12) expected.push_back((n < 10 ? "LONGNA~" : n < 100 ? "LONGN~" : "LONG~") + std::to_string(n));
    std::vector<std::string> shown;
    for (const Found& f : search(0x10))
        if (f.name != "." && f.name != "..") shown.push_back(f.name);
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
}

TEST_F(DosTest, InvalidDrivesLeaveTheCurrentDriveAlone) {
    // A:, B:, E: and Z: are not mapped here, and 26, 158 and -1 are no drive letters at all. A
    // refused selection leaves the current drive as it was.
    for (int drive : {0, 1, DRIVE_E, 25, 26, 158, -1}) {
        selectDrive(drive);
        EXPECT_EQ(getCurrentDrive(), DRIVE_D) << drive;
    }
    selectDrive(DRIVE_C);
    EXPECT_EQ(getCurrentDrive(), DRIVE_C);
    // Removing the mapping makes D: an invalid drive, so selecting it now leaves C: current.
    mapDriveForTests('D', nullptr);
    selectDrive(DRIVE_D);
    EXPECT_EQ(getCurrentDrive(), DRIVE_C);
}

TEST_F(DosTest, EachDriveKeepsItsOwnCurrentDirectory) {
    fs::create_directories(root / "one" / "two");
    fs::path other = root / "other";
    fs::create_directories(other / "deep");
    mapDriveForTests('E', other.c_str());

    EXPECT_EQ(currentDirectory(), "");
    changeDirectory("one\\two");
    EXPECT_EQ(currentDirectory(), "one\\two");
    // The relative name starts from E:'s own current directory, which is its root so far. The
    // change shows only once E: is selected below.
    changeDirectory("E:deep");  // another drive's directory, not the current drive
    EXPECT_EQ(getCurrentDrive(), DRIVE_D);
    EXPECT_EQ(currentDirectory(), "one\\two");
    selectDrive(DRIVE_E);
    EXPECT_EQ(currentDirectory(), "deep");
    selectDrive(DRIVE_C);
    selectDrive(DRIVE_D);
    EXPECT_EQ(currentDirectory(), "one\\two");

    // A reset forgets the directory of each drive as well, so D: starts in its root when it is
    // mapped again.
    resetDosForTests();
    mapDriveForTests('D', root.c_str());
    selectDrive(DRIVE_D);
    EXPECT_EQ(currentDirectory(), "");
}

TEST_F(DosTest, ChangeDirectoryAcceptsEveryFormOfName) {
    fs::create_directories(root / "a" / "b");
    writeHostFile(root / "a" / "file", "x");
    struct Case {
        const char* name;
        const char* then;
    };
    // The cases form one walk: each starts where the one before it ended, so their order matters.
    // For example "b" works because "a" was entered just before. A name that fails leaves the
    // directory alone, as the last case shows: three levels up from a\b would pass the root, so
    // a\b stays current.
    static constexpr Case CASES[] = {
        {"a", "a"},         {"b", "a\\b"},          {"..", "a"},        {".", "a"},
        {"\\", ""},         {"/a/b", "a\\b"},       {"\\a", "a"},       {"D:b", "a\\b"},
        {"d:\\", ""},       {"a/./b/../b", "a\\b"}, {"..\\..", ""},     {"..", ""},
        {"missing", ""},    {"a\\file", ""},        {"A:\\", ""},       {"", ""},
        {"a\\b\\", "a\\b"}, {"..\\..\\..", "a\\b"},
    };
    for (const Case& c : CASES) {
        changeDirectory(c.name);
        EXPECT_EQ(currentDirectory(), c.then) << "after \"" << c.name << "\"";
    }
}

TEST_F(DosTest, LongPathsAreSaidWithAliasesOrRefusedRatherThanCutShort) {
    // Twelve-character names: five levels make exactly 64 bytes.
    std::vector<std::string> levels;
    fs::path deep = root;
    for (int level = 0; level < 10; ++level) {
        levels.push_back("level" + std::to_string(level) + "abcdef");
        deep /= levels.back();
    }
    fs::create_directories(deep);
    // Joins the levels from `from` up to but not including `to`, with separators between them and
    // none in front. Five levels give 5 * 12 + 4 = 64 bytes.
    auto joined = [&](size_t from, size_t to) {
        std::string s;
        for (size_t i = from; i < to; ++i) s += (i > from ? "\\" : "") + levels[i];
        return s;
    };
    changeDirectory(joined(0, 5).c_str());
    EXPECT_EQ(currentDirectory(), joined(0, 5));

    // One more level is said with aliases for the outer levels, just enough to fit.
    changeDirectory(levels[5].c_str());
    // Six levels in full would take 77 bytes. Three aliases still give 3 * 8 + 3 * 12 + 5 = 65,
    // one too many; the fourth brings it to 61. So the outer four are shortened and the inner two
    // keep their names.
    std::string sixth = "LEVEL0~1\\LEVEL1~1\\LEVEL2~1\\LEVEL3~1\\" + joined(4, 6);
    EXPECT_EQ(currentDirectory(), sixth);
    // deep has ten levels, so going up four times gives the directory six levels down, which is
    // the current one.
    writeHostFile(deep.parent_path().parent_path().parent_path().parent_path() / "here.txt", "six deep");
    EXPECT_EQ(openAndRead("D:\\" + sixth + "\\here.txt"), "six deep") << "the aliased path leads back";
    EXPECT_EQ(search(0x10), (std::vector<Found>{{0x10, "."}, {0x10, ".."}, {0, "here.txt"}, {0x10, levels[6]}}));
    changeDirectory("\\");
    EXPECT_EQ(search(0x10), (std::vector<Found>{{0x10, levels[0]}})) << "the listing keeps the own names";
    // The shortened path must also work as input: entering it from the root leads to the same
    // directory and is said the same way.
    changeDirectory(sixth.c_str());
    EXPECT_EQ(currentDirectory(), sixth);

    // Ten levels cannot be said even in aliases (89 bytes): not entered.
    changeDirectory(joined(6, 10).c_str());
    EXPECT_EQ(currentDirectory(), sixth) << "a directory that cannot be named is not entered";

    // Started in such a directory, the editor is told it cannot be said.
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    resetDosForTests();
    std::string result = currentDirectory();
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(result, "<refused>");
}

TEST_F(DosTest, LongDirectoryNamesAreNamedByTheirAliases) {
    fs::create_directories(root / "A directory with a long name" / "Another long one");
    // Full host names are accepted as input even though they are too long to be shown. The answer
    // then comes in aliases, and further down the lower-case alias is accepted too.
    changeDirectory("A directory with a long name/Another long one");
    EXPECT_EQ(currentDirectory(), "ADIREC~1\\ANOTHE~1");
    changeDirectory("..");
    changeDirectory("anothe~1");
    EXPECT_EQ(currentDirectory(), "ADIREC~1\\ANOTHE~1");
}

TEST_F(DosTest, SearchListsDotsFirstThenNamesWithTheirAttributes) {
    fs::create_directories(root / "sub" / "inner");
    fs::create_directories(root / ".config");
    writeHostFile(root / "b.txt", "b");
    writeHostFile(root / "A.TXT", "a");
    writeHostFile(root / ".profile", "p");
    writeHostFile(root / "sub" / "z", "z");

    // The mask chooses what is listed besides ordinary files: 0x02 adds hidden entries and 0x10
    // directories. So 0x07 gives files with the hidden ones, 0x10 gives files and directories
    // without the hidden ones, and 0x1F gives both. A leading dot makes an entry hidden, and a
    // hidden directory carries 0x12.
    EXPECT_EQ(search(0x07), (std::vector<Found>{{0x02, ".profile"}, {0x00, "A.TXT"}, {0x00, "b.txt"}}));
    EXPECT_EQ(search(0x1F), (std::vector<Found>{{0x12, ".config"}, {0x02, ".profile"}, {0x00, "A.TXT"},
                                                {0x00, "b.txt"}, {0x10, "sub"}}));
    EXPECT_EQ(search(0x10), (std::vector<Found>{{0x00, "A.TXT"}, {0x00, "b.txt"}, {0x10, "sub"}}));
    changeDirectory("sub");
    // Below the root "." and ".." are listed first, but only when the mask asks for directories.
    // In the root of the drive they were absent from the listings above.
    EXPECT_EQ(search(0x1F), (std::vector<Found>{{0x10, "."}, {0x10, ".."}, {0x10, "inner"}, {0x00, "z"}}));
    EXPECT_EQ(search(0x07), (std::vector<Found>{{0x00, "z"}}));
    EXPECT_FALSE(findNext()) << "a finished search stays finished";

    changeDirectory("inner");
    EXPECT_EQ(search(0x07), std::vector<Found>{});
    EXPECT_EQ(search(0x1F), (std::vector<Found>{{0x10, "."}, {0x10, ".."}}));
}

// The search orders names by their ASCII upper case, then by the names
// themselves, which is not the host's byte order.
TEST_F(DosTest, SearchOrderIgnoresCaseThenTellsCaseApart) {
    // In ASCII '_' comes after 'Z' but before 'a'. Compared in upper case, "a_b" therefore follows
    // "ab" and "_x" follows "Z", while in plain byte order "_x" would come before "a". AB, Ab and
    // ab are equal in upper case, so their own bytes decide.
    for (const char* name : {"AB", "Ab", "B", "Z", "_x", "a", "a_b", "ab", "~z"}) writeHostFile(root / name, "");
    std::vector<std::string> names;
    for (const Found& f : search(0x07)) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "AB", "Ab", "ab", "a_b", "B", "Z", "_x", "~z"}));
}

TEST_F(DosTest, FifosAreNeitherListedNorOpened) {
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0666), 0);
    writeHostFile(root / "plain", "p");
    // A link counts as what it leads to, so one to a FIFO is left out like the FIFO itself, and so
    // is one that leads nowhere.
    ASSERT_EQ(symlink("pipe", (root / "to-pipe").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (root / "dangling").c_str()), 0);
    EXPECT_EQ(search(0x1F), (std::vector<Found>{{0x00, "plain"}}));
    EXPECT_EQ(openFile("pipe"), NO_FILE);  // would block forever if opened for reading normally
    EXPECT_EQ(openFile("to-pipe"), NO_FILE);
    // Saving must not replace the FIFO with an ordinary file, which the check below confirms.
    EXPECT_EQ(createFile("pipe"), NO_FILE);
    EXPECT_TRUE(fs::is_fifo(root / "pipe"));
}

TEST_F(DosTest, NamesThatCannotBeShownGetStableAliases) {
    writeHostFile(root / "A long name.text", "long");
    writeHostFile(root / "ALONGN~1.TEX", "squatter");  // an alias must not take a real name
    writeHostFile(root / "na\xC3\xAFve\xE2\x98\x83.txt", "snowman");  // U+2603 has no PC glyph
    writeHostFile(root / "caf\xC3\xA9.txt", "cafe");                   // shown as code page 437
    writeHostFile(root / "back\\slash", "backslash");
    writeHostFile(root / "twelve12.txt", "twelve");

    // Aliases drop spaces, turn characters that cannot be used into '_', and keep six characters
    // of the base and three of the extension. "A long name.text" would be ALONGN~1.TEX, but a real
    // file has that name, so it gets ~2. The name with the accented e has a glyph for each
    // character and fits, so it needs no alias.
    std::vector<Found> expected{{0x00, "ALONGN~1.TEX"}, {0x00, "ALONGN~2.TEX"}, {0x00, "BACK_S~1"},
                                {0x00, "caf\x82.txt"},  {0x00, "NA_VE_~1.TXT"}, {0x00, "twelve12.txt"}};
    EXPECT_EQ(search(0x07), expected);

    EXPECT_EQ(openAndRead("ALONGN~1.TEX"), "squatter");
    EXPECT_EQ(openAndRead("ALONGN~2.TEX"), "long");
    EXPECT_EQ(openAndRead("alongn~2.tex"), "long");
    EXPECT_EQ(openAndRead("NA_VE_~1.TXT"), "snowman");
    EXPECT_EQ(openAndRead("caf\x82.txt"), "cafe");
    EXPECT_EQ(openAndRead("BACK_S~1"), "backslash");
    EXPECT_EQ(openAndRead("A long name.text"), "long");

    // Saving through an alias writes the very same host file.
    std::vector<std::string> before = hostNames(root);
    EXPECT_TRUE(save("ALONGN~2.TEX", "saved"));
    EXPECT_TRUE(save("D:\\NA_VE_~1.TXT", "saved too"));
    EXPECT_TRUE(save("caf\x82.txt", "saved three"));
    EXPECT_EQ(hostNames(root), before);
    EXPECT_EQ(readHostFile(root / "A long name.text"), "saved");
    EXPECT_EQ(readHostFile(root / "na\xC3\xAFve\xE2\x98\x83.txt"), "saved too");
    EXPECT_EQ(readHostFile(root / "caf\xC3\xA9.txt"), "saved three");

    // Aliases stay with their entries while others come and go.
    writeHostFile(root / "A long name.other", "newcomer");
    fs::remove(root / "ALONGN~1.TEX");
    std::vector<Found> later = search(0x07);
    ASSERT_GE(later.size(), 2u);
    // The newcomer's extension is cut to OTH, which has a number series of its own, so it gets ~1
    // there.
    EXPECT_EQ(later[0], (Found{0x00, "ALONGN~1.OTH"}));
    EXPECT_EQ(later[1], (Found{0x00, "ALONGN~2.TEX"})) << "a freed alias is not handed to another entry";
    EXPECT_EQ(openAndRead("ALONGN~2.TEX"), "saved");
}

TEST_F(DosTest, EveryListedNameLeadsBackToItsOwnFile) {
    // Names that collide once shown (two host characters for one PC glyph,
    // upper and lower case), that cannot be passed back (':' and '\'), that
    // are too long, not UTF-8, or look like aliases themselves.
    const std::vector<std::string> hostFiles = {
        "a.txt", "A.TXT", "a\xC3\x9F", "a\xCE\xB2", "\xC2\xB5", "\xCE\xBC", "x:y", "a\\b", "C:", "NAME~1", "NAME~1.TXT",
        "name that is long.txt", "name that is longer.txt", ".hidden but long.conf", "\x01" "ctl", "123456789012",
        "1234567890123", "...", "trailing.", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "bad\xFF\xFE.txt", "\xC3\xBC.\xC3\xB6"};
    // Each file contains its own host name, so reading through a shown name tells which file it
    // led to.
    for (const std::string& name : hostFiles) writeHostFile(root / name, name);

    std::vector<Found> listed = search(0x07);
    ASSERT_EQ(listed.size(), hostFiles.size());
    std::set<std::string> shown, reached;
    for (const Found& f : listed) {
        // Two files shown under one name would make one of them unreachable, so shown names must
        // differ, and so must the contents they lead to. Twelve characters are the room a name
        // has: eight, a dot and three.
        EXPECT_TRUE(shown.insert(f.name).second) << "shown twice: " << f.name;
        EXPECT_LE(f.name.size(), 12u);
        std::string contents = openAndRead(f.name);
        EXPECT_TRUE(reached.insert(contents).second) << f.name << " opens " << contents << " again";
    }
    EXPECT_EQ(reached, std::set<std::string>(hostFiles.begin(), hostFiles.end()));

    for (const Found& f : listed) {
        std::string before = openAndRead(f.name);
        EXPECT_TRUE(save(f.name, "saved " + before)) << f.name;
    }
    EXPECT_EQ(hostNames(root).size(), hostFiles.size()) << "saving made or lost a file";
    // Each file must have been saved exactly once. Had two shown names led to the same file, it
    // would hold "saved " twice and another file none.
    for (const std::string& name : hostFiles) EXPECT_EQ(readHostFile(root / name), "saved " + name);
    EXPECT_EQ(search(0x07), listed) << "names stay as they were given";
}

// Typed into a directory no one has listed yet, a name opens the entry of
// exactly that name (case and all), an alias the entry it will be listed
// for; the listing that follows gives the names a first listing gives.
TEST_F(DosTest, NamesTypedBeforeAnyListingOpenTheFileTheyName) {
    for (const char* name : {"a.txt", "A.TXT", "caf\xC3\xA9.txt", "NAME~1", "name that is long.txt"})
        writeHostFile(root / name, name);
    fs::create_directory(root / "long directory name");
    writeHostFile(root / "long directory name" / "inner.txt", "inner");

    // These are opened before the first search, so no alias has been handed out by a listing yet.
    // An own name must match in case, but an alias matches in either case.
    const std::pair<const char*, const char*> typed[] = {
        {"a.txt", "a.txt"},
        {"A.TXT", "A.TXT"},
        {"a.TXT", "<no file>"},
        {"caf\x82.txt", "caf\xC3\xA9.txt"},
        {"CAF\x82.TXT", "<no file>"},
        {"NAME~1", "NAME~1"},
        {"name~1", "<no file>"},  // an own name is no alias: its case counts
        {"NAMETH~1.TXT", "name that is long.txt"},
        {"nameth~1.txt", "name that is long.txt"},
        {"name that is long.txt", "name that is long.txt"},
        {"LONGDI~1\\inner.txt", "inner"},
        {"long directory name\\inner.txt", "inner"},
    };
    for (const auto& [name, contents] : typed) EXPECT_EQ(openAndRead(name), contents) << name;
    // NAMETH~1.TXT sorts before NAME~1 because 'T' comes before '~' in ASCII.
    EXPECT_EQ(search(0x10), (std::vector<Found>{{0, "A.TXT"}, {0, "a.txt"}, {0, "caf\x82.txt"}, {0x10, "LONGDI~1"},
                                                {0, "NAMETH~1.TXT"}, {0, "NAME~1"}}));
}

TEST_F(DosTest, RandomAwkwardNamesEachLeadToTheirOwnFile) {
    static const char* const PIECES[] = {"a", "A", "\xC3\x9F", "\xCE\xB2", "\xC2\xB5", "\xCE\xBC", ".", " ", "~1",
                                         ":", "\\", "\xC3\xA9", "\xE6\x97\xA5", "\xFF", "txt", "TXT", "longer", "_"};
    // The seed is fixed and mt19937 gives the same sequence everywhere, so a failing round can be
    // repeated.
    std::mt19937 random(20261222);
    for (int round = 0; round < 60; ++round) {
        fs::path dir = root / std::string(1, 'r').append(std::to_string(round));
        fs::create_directory(dir);
        std::set<std::string> hostFiles;
        int count = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < count; ++i) {
            std::string name;
            int pieces = 1 + static_cast<int>(random() % 6);
            for (int k = 0; k < pieces; ++k) name += PIECES[random() % std::size(PIECES)];
            // The pieces can add up to "." or "..", which are directories already present and
            // cannot be made as files. A name drawn twice is written once.
            if (name == "." || name == "..") continue;
            if (hostFiles.insert(name).second) writeHostFile(dir / name, name);
        }
        std::string where = "\\";
        where.append(dir.filename().string());
        // The leading backslash starts from the drive's root, because the round before left its
        // own directory current.
        changeDirectory(where.c_str());
        std::vector<Found> listed = search(0x07);
        std::set<std::string> shown, reached;
        for (const Found& f : listed) {
            EXPECT_TRUE(shown.insert(f.name).second) << "shown twice: " << f.name;
            // Each file holds its own name, so after this save it must hold "saved " and that
            // name. A shown name that led to the wrong file would leave one with the prefix twice
            // and another without it.
            EXPECT_TRUE(save(f.name, "saved " + openAndRead(f.name))) << f.name;
        }
        for (const std::string& name : hostFiles) reached.insert(readHostFile(dir / name));
        std::set<std::string> expected;
        for (const std::string& name : hostFiles) expected.insert("saved " + name);
        EXPECT_EQ(reached, expected) << "round " << round;
        EXPECT_EQ(hostNames(dir).size(), hostFiles.size()) << "round " << round;
    }
}

TEST_F(DosTest, NamesTakeEitherSeparatorAndAnyDrive) {
    fs::create_directories(root / "sub");
    writeHostFile(root / "sub" / "f.txt", "found");
    fs::path other = root / "sub";
    mapDriveForTests('E', other.c_str());
    changeDirectory("sub");
    std::string hostAbsolute = "C:" + root.string() + "/sub\\f.txt";
    // sub is the current directory of D: and also the root of E:. These names reach the same file
    // through a relative path, a path from the root, either separator, both drives, and C: with
    // the absolute host path.
    for (std::string name : {"f.txt", ".\\f.txt", "D:f.txt", "d:\\sub\\f.txt", "D:/sub/f.txt", "/sub/f.txt",
                             "\\sub\\..\\sub\\.\\f.txt", "..\\sub\\f.txt", "E:f.txt", "e:\\f.txt", hostAbsolute.c_str()})
        EXPECT_EQ(openAndRead(name), "found") << name;
    // These fail because the drive is not mapped, because ".." would pass the root of E: or D:,
    // because no file is named, or because "sub\f.txt" would need a second sub inside the current
    // one.
    for (std::string name : {"A:f.txt", "F:f.txt", "E:..\\sub\\f.txt", "\\..\\f.txt", "", "D:", "sub\\f.txt"})
        EXPECT_EQ(openAndRead(name), "<no file>") << name;
}

TEST_F(DosTest, ReadsInPiecesAndRewinds) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i * 7));
    writeHostFile(root / "data.bin", bytes);
    FileHandle h = openFile("data.bin");
    ASSERT_NE(h, NO_FILE);
    ASSERT_NE(h, PRINTER_HANDLE);
    uint8_t buffer[2048];
    EXPECT_EQ(readFile(h, buffer, 2048), 2048);
    EXPECT_EQ(readFile(h, buffer, 2048), 2048);
    // 5000 bytes come as 2048, 2048 and the remaining 904. After that a read returns 0 for the end
    // of the file, while -1 is kept for failure, as for the closed handle below.
    EXPECT_EQ(readFile(h, buffer, 2048), 904);
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 4096, 904), 0);
    EXPECT_EQ(readFile(h, buffer, 2048), 0);
    EXPECT_TRUE(rewindFile(h));
    // Rewinding after the end was reached must give the whole file again from its first byte.
    EXPECT_EQ(readAll(h), bytes);
    EXPECT_FALSE(writeFile(h, buffer, 1)) << "a file opened for reading is not written";
    closeFile(h);
    EXPECT_EQ(readFile(h, buffer, 2048), -1) << "a closed handle reads nothing";
}

TEST_F(DosTest, SaveReplacesTheTargetOnlyOnCommitAndKeepsItsMode) {
    writeHostFile(root / "keep.txt", "old contents");
    // Mode 0640 differs from what a new file would usually get, so the check after the save shows
    // that the mode was carried over from the old file.
    fs::permissions(root / "keep.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    FileHandle h = createFile("keep.txt");
    ASSERT_NE(h, NO_FILE);
    std::string text(300000, 'n');
    EXPECT_TRUE(writeFile(h, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size())));
    EXPECT_EQ(readHostFile(root / "keep.txt"), "old contents") << "the target is untouched until the commit";
    EXPECT_TRUE(commitFile(h));
    closeFile(h);
    EXPECT_EQ(readHostFile(root / "keep.txt"), text);
    EXPECT_EQ(fs::status(root / "keep.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The data went to a temporary file before the commit, so one remaining name shows that the
    // temporary took the target's place.
    EXPECT_EQ(hostNames(root), std::vector<std::string>{"keep.txt"});

    // A new file gets the mode a plain create would give it.
    mode_t mask = umask(022);
    EXPECT_TRUE(save("fresh.txt", "fresh"));
    umask(mask);
    EXPECT_EQ(readHostFile(root / "fresh.txt"), "fresh");
    EXPECT_EQ(fs::status(root / "fresh.txt").permissions() & fs::perms::all, static_cast<fs::perms>(0644));
}

TEST_F(DosTest, SaveKeepsTheOwnerWhereItMay) {
    writeHostFile(root / "theirs.txt", "old");
    // Giving a file to another user takes privileges, so an ordinary user skips this test. The
    // save puts a new file in place of the old one, and that would belong to the saver unless the
    // owner were set again.
    if (chown((root / "theirs.txt").c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give files away";
    EXPECT_TRUE(save("theirs.txt", "new"));
    struct stat st {};
    ASSERT_EQ(stat((root / "theirs.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(readHostFile(root / "theirs.txt"), "new");
}

TEST_F(DosTest, AbandonedSaveLeavesTheOriginalAndNoTemporaryFile) {
    writeHostFile(root / "doc.txt", "original");
    FileHandle h = createFile("doc.txt");
    ASSERT_NE(h, NO_FILE);
    const uint8_t bytes[] = "replacement";
    EXPECT_TRUE(writeFile(h, bytes, sizeof bytes - 1));
    // Closing without commitFile abandons the save: the bytes written so far are dropped and the
    // old file stays.
    closeFile(h);
    EXPECT_EQ(readHostFile(root / "doc.txt"), "original");
    EXPECT_EQ(hostNames(root), std::vector<std::string>{"doc.txt"});

    h = createFile("new.txt");
    ASSERT_NE(h, NO_FILE);
    closeFile(h);
    EXPECT_EQ(hostNames(root), std::vector<std::string>{"doc.txt"}) << "an abandoned new file never appears";
}

TEST_F(DosTest, SavingThroughASymlinkReplacesWhatItPointsTo) {
    fs::create_directories(root / "real");
    writeHostFile(root / "real" / "target.txt", "old");
    ASSERT_EQ(symlink("real/target.txt", (root / "link.txt").c_str()), 0);
    ASSERT_EQ(symlink("link.txt", (root / "link2.txt").c_str()), 0);
    // This link leads to a file that does not exist yet. Saving through it must create
    // real/later.txt and leave the link in place.
    ASSERT_EQ(symlink("real/later.txt", (root / "ahead.txt").c_str()), 0);

    EXPECT_EQ(openAndRead("link2.txt"), "old");
    // link2.txt leads to link.txt, which leads to real/target.txt. The save follows both and
    // replaces the last one, so the two links remain links.
    EXPECT_TRUE(save("link2.txt", "through two links"));
    EXPECT_TRUE(fs::is_symlink(root / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(root / "link2.txt"));
    EXPECT_EQ(fs::read_symlink(root / "link.txt"), "real/target.txt");
    EXPECT_EQ(readHostFile(root / "real" / "target.txt"), "through two links");

    EXPECT_TRUE(save("ahead.txt", "made where the link points"));
    EXPECT_TRUE(fs::is_symlink(root / "ahead.txt"));
    EXPECT_EQ(readHostFile(root / "real" / "later.txt"), "made where the link points");
    EXPECT_EQ(hostNames(root / "real"), (std::vector<std::string>{"later.txt", "target.txt"}));
}

TEST_F(DosTest, FailedWritesLeaveTheOriginal) {
    writeHostFile(root / "big.txt", "original");
    // Writing past the file size limit raises SIGXFSZ, which would end the test process. With the
    // signal ignored, the write fails with an error instead, as it would on a full disk.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    FileHandle h = createFile("big.txt");
    bool allWritten = h != NO_FILE;
    std::vector<uint8_t> piece(1000, 'x');
    // Up to 1,000 pieces of 1,000 bytes are ten times the limit of 100,000, so writing must fail
    // somewhere. The loop stops at the first failure.
    for (int i = 0; i < 1000 && allWritten; ++i) allWritten = writeFile(h, piece.data(), 1000);
    // The commit is tried even after a failed write, because it is the commit that must refuse to
    // replace the original with half a file.
    bool committed = h != NO_FILE && commitFile(h);
    closeFile(h);

    // The limit and the signal apply to the whole process, so both are restored before an
    // assertion can leave the test.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    ASSERT_NE(h, NO_FILE);
    EXPECT_FALSE(allWritten && committed);
    EXPECT_FALSE(committed);
    EXPECT_EQ(readHostFile(root / "big.txt"), "original");
    EXPECT_EQ(hostNames(root), std::vector<std::string>{"big.txt"});
}

TEST_F(DosTest, MissingDirectoriesAndDirectoriesAreNoFiles) {
    fs::create_directories(root / "dir");
    // Each name is a directory or lies in one that does not exist, so it can be neither opened nor
    // created. The check after the loop shows that dir was not replaced by a file.
    for (const char* name : {"nowhere\\x.txt", "dir", "dir\\", "D:\\", ".", ".."}) {
        EXPECT_EQ(openFile(name), NO_FILE) << name;
        EXPECT_EQ(createFile(name), NO_FILE) << name;
    }
    EXPECT_TRUE(fs::is_directory(root / "dir"));
    EXPECT_EQ(hostNames(root), std::vector<std::string>{"dir"});
}

// A private file never shows in part: unnamed until published, gone when
// abandoned, and named without replacing anything unless asked to.
TEST_F(DosTest, PrivateFilesAppearWholeUnderTheirNameOrNotAtAll) {
    const std::string dir = root.string();
    const uint8_t bytes[] = "recovered";
    writeHostFile(root / "there.save", "precious");
    ASSERT_EQ(symlink("elsewhere", (root / "link.save").c_str()), 0);
    mode_t oldMask = umask(0);  // the mode must not depend on the umask

    FileHandle h = createPrivateFile(dir.c_str());
    ASSERT_NE(h, NO_FILE);
    EXPECT_TRUE(writeFile(h, bytes, 9));
    // there.save and link.save are two entries, so the temporary file makes three.
    EXPECT_EQ(hostNames(root).size(), 3u) << "a temporary file, and no name yet";
    // A refused name does not use up the handle: after two NameTaken results the same handle is
    // published as doc.save.
    for (const char* taken : {"there.save", "link.save"})
        EXPECT_EQ(publishFile(h, (root / taken).c_str(), false), PublishResult::NameTaken) << taken;
    EXPECT_EQ(publishFile(h, (root / "doc.save").c_str(), false), PublishResult::Published);
    closeFile(h);
    EXPECT_EQ(readHostFile(root / "doc.save"), "recovered");
    EXPECT_EQ(readHostFile(root / "there.save"), "precious");
    EXPECT_FALSE(fs::exists(root / "elsewhere")) << "a link is a taken name, never followed";
    // With the umask at 0, a mode of 0600 can only come from the program itself, so the file is
    // private from the start.
    EXPECT_EQ(fs::status(root / "doc.save").permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // Replacing: the old bytes stay until the new ones have the name.
    h = createPrivateFile(dir.c_str());
    ASSERT_NE(h, NO_FILE);
    EXPECT_TRUE(writeFile(h, bytes, 4));
    // With true as the last argument an existing name is replaced. Four bytes were written this
    // time, so the nine of the first file must be gone and "reco" left.
    EXPECT_EQ(publishFile(h, (root / "doc.save").c_str(), true), PublishResult::Published);
    closeFile(h);
    EXPECT_EQ(readHostFile(root / "doc.save"), "reco");

    // Abandoned: nothing left behind.
    h = createPrivateFile(dir.c_str());
    ASSERT_NE(h, NO_FILE);
    EXPECT_TRUE(writeFile(h, bytes, 9));
    closeFile(h);
    umask(oldMask);
    EXPECT_EQ(hostNames(root), (std::vector<std::string>{"doc.save", "link.save", "there.save"}));
    EXPECT_EQ(createPrivateFile((root / "absent").c_str()), NO_FILE);
}

TEST_F(DosTest, HostPathsOfNamesFollowDrivesDirectoriesAndAliases) {
    fs::create_directories(root / "a directory with a long name");
    changeDirectory("a directory with a long name");
    char path[HOST_PATH_SIZE];
    // The file does not have to exist: notes.txt has not been made yet, and its host path is still
    // given with the directory's full name and not its alias.
    ASSERT_TRUE(hostPathOf("notes.txt", path));
    EXPECT_EQ(std::string(path), (root / "a directory with a long name" / "notes.txt").string());
    ASSERT_TRUE(hostPathOf("..\\x", path));
    EXPECT_EQ(std::string(path), (root / "x").string());
    EXPECT_FALSE(hostPathOf("", path));

    // A file created by its host path stays where that path leads.
    ASSERT_TRUE(hostPathOf("notes.txt", path));
    // The path was taken while the long-named directory was current. Leaving that directory first
    // shows that the save goes by the host path and not by the directory current when it is made.
    changeDirectory("..");
    FileHandle h = createHostFile(path);
    ASSERT_NE(h, NO_FILE);
    ASSERT_TRUE(writeFile(h, reinterpret_cast<const uint8_t*>("n"), 1) && commitFile(h));
    closeFile(h);
    EXPECT_EQ(hostNames(root / "a directory with a long name"), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(createHostFile("notes.txt"), NO_FILE) << "a relative host path is no anchor";
    EXPECT_FALSE(fs::exists(root / "notes.txt"));
}

// The directory takes no new file: the file is written where it is, and
// only once its old bytes are safe in the place named for them, which then
// holds nothing more. With no place for them nothing is written.
TEST_F(DosTest, SavingInPlaceWhereTheDirectoryTakesNoNewFile) {
    fs::create_directories(root / "shut");
    fs::create_directories(root / "kept");
    writeHostFile(root / "shut" / "doc.txt", "a longer original text");
    // The scratch directory must let other users pass through, or the unprivileged part of the
    // test could not reach shut and kept at all.
    fs::permissions(root, static_cast<fs::perms>(0755));
    fs::permissions(root / "shut" / "doc.txt", static_cast<fs::perms>(0666));
    // Mode 0555 on the directory rules out a temporary file beside the document, and with it the
    // usual replacement. The document itself is 0666, so writing it in place is still possible.
    fs::permissions(root / "shut", static_cast<fs::perms>(0555));
    ASSERT_EQ(chown((root / "kept").c_str(), 65534, 65534), 0);
    // Runs one complete save and tells whether it worked. The place for the old bytes has to be
    // named after createFile and before the commit, which is where the target is overwritten.
    auto saveKeeping = [&](const char* name, const char* bytes, bool withPlace) {
        FileHandle h = createFile(name);
        if (h == NO_FILE) return false;
        if (withPlace) keepOldBytesIn(h, (root / "kept").c_str(), "doc.old");
        bool ok = writeFile(h, reinterpret_cast<const uint8_t*>(bytes), static_cast<int>(std::strlen(bytes)));
        // commitFile stands first so that it runs even when the write failed; the other way round,
        // && would skip it.
        ok = commitFile(h) && ok;
        closeFile(h);
        return ok;
    };
    // The steps run with privileges given up and hand back a single number, so each passed check
    // sets one bit: 1 + 2 + 4 + 8 = 15.
    int result = unprivileged([&] {
        if (writesDespitePermissions(root / "shut")) return PERMISSIONS_DO_NOT_BIND;
        int passed = 0;
        // The refused save comes first because its check needs the original text, which the next
        // step overwrites.
        if (!saveKeeping("shut\\doc.txt", "no copy, no save", false) && openAndRead("shut\\doc.txt") == "a longer original text")
            passed |= 1;
        if (saveKeeping("shut\\doc.txt", "short", true)) passed |= 2;
        if (!save("shut\\new.txt", "x")) passed |= 4;
        // The handle is closed without a commit, so "abandoned" must not reach the document. After
        // the run it still has to read "short".
        FileHandle h = createFile("shut\\doc.txt");
        if (h != NO_FILE && writeFile(h, reinterpret_cast<const uint8_t*>("abandoned"), 9)) passed |= 8;
        closeFile(h);
        return passed;
    });
    if (result < 0 || result == PERMISSIONS_DO_NOT_BIND) GTEST_SKIP() << "no user whom permissions bind";
    EXPECT_EQ(result, 15) << "bit 1: refused without a place for the old bytes, 2: saved in place, 4: no new file "
                             "made, 8: abandoned save written";
    EXPECT_EQ(readHostFile(root / "shut" / "doc.txt"), "short");
    EXPECT_EQ(hostNames(root / "shut"), std::vector<std::string>{"doc.txt"});
    EXPECT_TRUE(hostNames(root / "kept").empty()) << "the old bytes go once the new ones are on disk";
}

// What saves killed part way left beside a file goes with the next save
// there; a temporary in use (locked), another user's, one with a name of
// another kind, and the user's own files stay. The Load dialog lists none
// of the program's temporaries.
TEST_F(DosTest, ASaveClearsWhatKilledSavesLeftAndTheListShowsNone) {
    // The first two names, a prefix and six letters or digits, are what a killed save leaves, and
    // the save below must clear them. The others differ in one point each: locked, owned by
    // someone else, another ending, too short, or no dash.
    for (const char* name : {".quire-AbC123", ".quire-Zz0987", ".quire-busy12", ".quire-other1", ".quire-Xy9876-a.old",
                             ".quire-ab", ".quirex", "doc.txt"})
        writeHostFile(root / name, name);
    ASSERT_EQ(chown((root / ".quire-other1").c_str(), 65534, 65534), 0);
    fs::create_directory(root / ".quire-dir123");
    // A save in progress elsewhere holds its temporary locked.
    int busy = open((root / ".quire-busy12").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    // A flock lock belongs to the open file and not to the process, so the save's own attempt on
    // this file meets the lock although the test runs in the same process.
    ASSERT_EQ(flock(busy, LOCK_EX), 0);
    // (The directory's name is too long to be shown: it goes by an alias.)
    std::vector<Found> listed = search(0x1F);
    // .quire-ab, .quirex, doc.txt and the directory are left. The name ending in -a.old is not
    // listed either, though the save below leaves it on disk.
    ASSERT_EQ(listed.size(), 4u) << "the program's temporaries are not listed; a directory of that name is";
    EXPECT_EQ(std::vector<Found>(listed.begin(), listed.begin() + 3),
              (std::vector<Found>{{0x02, ".quire-ab"}, {0x02, ".quirex"}, {0x00, "doc.txt"}}));
    EXPECT_EQ(listed[3].attributes, FILE_DIRECTORY | FILE_HIDDEN);
    ASSERT_TRUE(save("doc.txt", "saved"));
    // Closing the descriptor gives up the lock, so this temporary counts as abandoned from here
    // on. It still stays until the first save after the reset, and is missing from the last list
    // of names.
    close(busy);
    const std::vector<std::string> kept{".quire-Xy9876-a.old", ".quire-ab", ".quire-busy12",
                                        ".quire-dir123",       ".quire-other1", ".quirex", "doc.txt"};
    EXPECT_EQ(hostNames(root), kept);
    EXPECT_EQ(readHostFile(root / "doc.txt"), "saved");

    // Once a run is enough: the next save there reads the directory no more,
    // and the first save of the next run clears what is left by then.
    writeHostFile(root / ".quire-Late01", "left later");
    ASSERT_TRUE(save("doc.txt", "again"));
    std::vector<std::string> later = kept;
    later.insert(later.begin(), ".quire-Late01");
    EXPECT_EQ(hostNames(root), later);
    // The reset stands for a new run of the editor, which clears again at its first save. It also
    // drops the mapping of D:, so the drive is set up once more.
    resetDosForTests();
    mapDriveForTests('D', root.c_str());
    selectDrive(DRIVE_D);
    ASSERT_TRUE(save("doc.txt", "next run"));
    EXPECT_EQ(hostNames(root), (std::vector<std::string>{".quire-Xy9876-a.old", ".quire-ab", ".quire-dir123",
                                                         ".quire-other1", ".quirex", "doc.txt"}));
}

TEST_F(DosTest, FilesTheUserCannotWriteAreReadOnly) {
    writeHostFile(root / "locked.txt", "l");
    writeHostFile(root / "open.txt", "o");
    // The directory is open to everyone, so replacing locked.txt by way of a new file would be
    // possible. The refusal has to come from the mode of the file itself.
    fs::permissions(root, static_cast<fs::perms>(0777));
    fs::permissions(root / "locked.txt", static_cast<fs::perms>(0444));
    fs::permissions(root / "open.txt", static_cast<fs::perms>(0666));
    int result = unprivileged([&] {
        if (writesDespitePermissions(root / "locked.txt")) return PERMISSIONS_DO_NOT_BIND;
        int passed = 0;
        // 0x01 marks a file as read-only for the user running the search.
        if (search(0x07) == std::vector<Found>{{0x01, "locked.txt"}, {0x00, "open.txt"}}) passed |= 1;
        if (!save("locked.txt", "new")) passed |= 2;
        if (openAndRead("locked.txt") == "l") passed |= 4;
        return passed;
    });
    if (result < 0 || result == PERMISSIONS_DO_NOT_BIND) GTEST_SKIP() << "no user whom permissions bind";
    EXPECT_EQ(result, 7) << "bit 1: listed read-only, 2: not replaced, 4: still opens";
    EXPECT_EQ(readHostFile(root / "locked.txt"), "l");
    EXPECT_EQ(hostNames(root), (std::vector<std::string>{"locked.txt", "open.txt"}));
}

// A directory large enough that its files are checked by several threads:
// every file is marked by its own permission, wherever it falls, and links
// count as what they point to.
TEST_F(DosTest, LargeDirectoriesMarkExactlyTheFilesTheUserCannotWrite) {
    constexpr int FILES = 5000;
    fs::permissions(root, static_cast<fs::perms>(0777));
    std::vector<Found> expected{{0x01, "LINK.RO"}, {0x00, "LINK.RW"}, {0x10, "LINKDIR"}};
    for (int i = 0; i < FILES; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.TXT", i);
        writeHostFile(root / name, "");
        // The last index, 4999, is no multiple of seven (4998 is), so it is locked by its own
        // condition. A search that dropped the end of the list would miss it.
        bool locked = i % 7 == 0 || i == FILES - 1;
        fs::permissions(root / name, static_cast<fs::perms>(locked ? 0444 : 0666));
        expected.push_back({static_cast<uint8_t>(locked ? 0x01 : 0x00), name});
    }
    fs::create_directory(root / "SUB");
    // SUB cannot be written either but is expected as plain 0x10, and so is the link to it: the
    // read-only mark is for files.
    fs::permissions(root / "SUB", static_cast<fs::perms>(0555));
    // F0000.TXT is locked, since 0 is a multiple of seven, and F0001.TXT is not. LINK.RO must
    // therefore show 0x01 and LINK.RW 0x00.
    ASSERT_EQ(symlink("F0000.TXT", (root / "LINK.RO").c_str()), 0);
    ASSERT_EQ(symlink("F0001.TXT", (root / "LINK.RW").c_str()), 0);
    ASSERT_EQ(symlink("SUB", (root / "LINKDIR").c_str()), 0);
    expected.push_back({0x10, "SUB"});
    // The names are in upper case throughout, so plain byte order is the same as the order of the
    // search.
    std::sort(expected.begin(), expected.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
    int result = unprivileged([&] {
        if (writesDespitePermissions(root / "F0000.TXT")) return PERMISSIONS_DO_NOT_BIND;
        return search(0x1F) == expected ? 1 : 0;
    });
    if (result < 0 || result == PERMISSIONS_DO_NOT_BIND) GTEST_SKIP() << "no user whom permissions bind";
    EXPECT_EQ(result, 1) << "the search's attributes differ from the files' permissions";
    fs::permissions(root / "SUB", static_cast<fs::perms>(0755));
}

// Searches inside a snapshot see the directory as the first one read it;
// the next search after it reads the directory anew.
TEST_F(DosTest, SearchesInASnapshotShareOneReadingAndLaterOnesReadAgain) {
    writeHostFile(root / "a.txt", "a");
    writeHostFile(root / "b.txt", "b");
    fs::create_directory(root / "dir");
    fs::create_directory(root / "dir" / "inner");
    beginDirectorySnapshot();
    EXPECT_EQ(search(0x07), (std::vector<Found>{{0x00, "a.txt"}, {0x00, "b.txt"}}));
    // These changes on disk must stay unseen until the snapshot ends: a.txt is still listed and
    // c.txt is not.
    fs::remove(root / "a.txt");
    writeHostFile(root / "c.txt", "c");
    // The second search uses another mask and still works from the first reading. So that reading
    // must keep the entries the first mask left out, such as dir.
    EXPECT_EQ(search(0x1F), (std::vector<Found>{{0x00, "a.txt"}, {0x00, "b.txt"}, {0x10, "dir"}}));
    changeDirectory("dir");
    EXPECT_EQ(search(0x1F), (std::vector<Found>{{0x10, "."}, {0x10, ".."}, {0x10, "inner"}}))
        << "another directory is read for itself";
    changeDirectory("..");
    endDirectorySnapshot();
    EXPECT_EQ(search(0x1F), (std::vector<Found>{{0x00, "b.txt"}, {0x00, "c.txt"}, {0x10, "dir"}}));
    fs::remove(root / "b.txt");
    EXPECT_EQ(search(0x07), (std::vector<Found>{{0x00, "c.txt"}})) << "no snapshot, no reuse";
}

TEST_F(DosTest, DirectoriesThatCannotBeListedAreNotEntered) {
    fs::create_directories(root / "closed");
    fs::create_directories(root / "open");
    fs::permissions(root, static_cast<fs::perms>(0777));
    fs::permissions(root / "open", static_cast<fs::perms>(0777));
    // Mode 0111 lets a user pass through the directory but not list it. The editor could show
    // nothing there, so the directory must not become current.
    fs::permissions(root / "closed", static_cast<fs::perms>(0111));
    int result = unprivileged([&] {
        if (writesDespitePermissions(root / "closed")) return PERMISSIONS_DO_NOT_BIND;
        int passed = 0;
        changeDirectory("closed");
        if (currentDirectory().empty()) passed |= 1;
        // Shut while the editor is inside: ".." still leads out.
        std::string later = (root / "open" / "later").string();
        // The directory is made inside the unprivileged part so that it belongs to that user, who
        // could not change its mode otherwise.
        if (mkdir(later.c_str(), 0755) != 0) return passed;
        changeDirectory("open\\later");
        if (chmod(later.c_str(), 0) != 0) return passed;
        // The directory cannot be read any more, but the search still gives "." and "..", so the
        // user has an entry that leads out.
        if (search(0x1F) == std::vector<Found>{{0x10, "."}, {0x10, ".."}}) passed |= 2;
        changeDirectory("..");
        if (currentDirectory() == "open") passed |= 4;
        // The mode is restored so that the directory can be read again once the test is over.
        chmod(later.c_str(), 0755);
        return passed;
    });
    if (result < 0 || result == PERMISSIONS_DO_NOT_BIND) GTEST_SKIP() << "no user whom permissions bind";
    EXPECT_EQ(result, 7) << "bit 1: not entered, 2: dots listed, 4: left by ..";
}

TEST_F(DosTest, SavingAnotherUsersFileInAStickyDirectory) {
    // The test needs to be root twice: to own the file as somebody else, and to give up that
    // identity for the save.
    if (geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
    fs::create_directories(root / "shared");
    writeHostFile(root / "shared" / "notes.txt", "theirs");
    fs::permissions(root, static_cast<fs::perms>(0755));
    fs::permissions(root / "shared" / "notes.txt", static_cast<fs::perms>(0666));
    // In a sticky directory, only the owner of a file, the owner of the directory or root may
    // rename or remove it. Another user can create a temporary here but not put it in the file's
    // place, so the document has to be written where it is.
    fs::permissions(root / "shared", static_cast<fs::perms>(01777));
    int result = unprivileged([&] { return save("shared/notes.txt", "edited by another") ? 1 : 0; });
    ASSERT_GE(result, 0) << "could not give up root";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(readHostFile(root / "shared" / "notes.txt"), "edited by another");
    struct stat st {};
    ASSERT_EQ(stat((root / "shared" / "notes.txt").c_str(), &st), 0);
    // Owner 0 shows that the existing file was written. A replacement would belong to the user who
    // saved.
    EXPECT_EQ(st.st_uid, 0u) << "the file stays its owner's";
    EXPECT_EQ(hostNames(root / "shared"), std::vector<std::string>{"notes.txt"});
}

TEST_F(DosTest, FarewellAndExit) {
    // The '$' ends the message, as in DOS string output, so the text after it is dropped and the
    // space before it stays.
    printMessage("Thanks for Using this Editor !!! $ not shown");
    EXPECT_EQ(farewellText, "Thanks for Using this Editor !!! ");
    try {
        // In the tests terminate() throws ProcessExited in place of ending the process, which lets
        // the exit status be checked. Reaching the next line would mean that it came back to its
        // caller.
        terminate();
        FAIL() << "terminate() returned";
    } catch (const ProcessExited& e) {
        EXPECT_EQ(e.status, 0);
    }
}

}  // namespace
