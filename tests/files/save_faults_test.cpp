// Saves that meet real faults: a disk that is full, or nearly, and a file
// size limit. Whatever the fault, F2 shows the ERROR banner, the file on disk
// (under every name it has) holds exactly what it held, nothing is left
// beside it, and the document is the one the user had.
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/files/file_fixture.h"
#include "main_loop/main_loop.h"
#include "tests/support/small_disk.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char* ORIGINAL = "original\r\ncontent";
constexpr size_t DISK_BYTES = 1024 * 1024;

// Some 600 kB, more than any disk below has free.
Lines bigDocument() { return Lines(3000, std::string(200, 'q')); }

class HardLinkSaveTest : public FileTest {
protected:
    // Makes `name` the current file, as loading it would, and puts `lines`
    // in the document.
    void editAs(const std::string& name, const Lines& lines) {
        std::memset(fileName.name, 0, sizeof fileName.name);
        std::memcpy(fileName.name, name.data(), name.size());
        buildPath();
        setDocument(lines);
    }

    // F2, with a key after it: true when the ERROR banner took that key
    // (the repaint after the save has cleared the banner from the screen).
    static bool pressF2ExpectingError() {
        scriptKeys({extended(SCAN_F2), ESC_KEY});
        KeyEvent f2 = readKey();
        dispatchKey(f2, readShiftState());
        bool waited = scriptRemaining() == 0;
        clearScript();
        return waited;
    }

    ino_t inodeOf(const std::string& name) const {
        struct stat st {};
        return stat(hostPath(name).c_str(), &st) == 0 ? st.st_ino : 0;
    }

    void TearDown() override {
        disk.unmount();
        FileTest::TearDown();
    }

    SmallDisk disk;
};

class SaveFaultTest : public HardLinkSaveTest {
protected:
    void SetUp() override {
        HardLinkSaveTest::SetUp();
        if (!disk.mount(directory.string(), DISK_BYTES)) GTEST_SKIP() << "cannot mount a small tmpfs here (not root?)";
    }
};

TEST_F(SaveFaultTest, FullDiskLeavesEveryNameOfTheFileAsItWas) {
    struct Case {
        const char* what;
        bool linked;
        size_t spare;  // bytes left free on the disk
    } cases[] = {
        {"one name, disk full", false, 0},
        {"one name, a few pages free", false, 3 * 4096},
        {"two names, no room even for the backup copy", true, 0},
        {"two names, room for the backup but not the text", true, 3 * 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        disk.drain();
        writeHostFile("keep.txt", ORIGINAL);
        if (c.linked) {
            ASSERT_EQ(link(hostPath("keep.txt").c_str(), hostPath("other.txt").c_str()), 0);
        }
        ino_t inode = inodeOf("keep.txt");
        ASSERT_TRUE(disk.fill(c.spare));
        auto entries = directoryEntries();
        editAs("keep.txt", bigDocument());

        EXPECT_TRUE(pressF2ExpectingError());
        EXPECT_EQ(readHostFile("keep.txt"), ORIGINAL);
        EXPECT_EQ(inodeOf("keep.txt"), inode);
        if (c.linked) {
            EXPECT_EQ(readHostFile("other.txt"), ORIGINAL);
        }
        EXPECT_EQ(directoryEntries(), entries);
        EXPECT_EQ(documentLines(), bigDocument());
        expectStoreIntact();
        std::filesystem::remove(hostPath("keep.txt"));
        std::filesystem::remove(hostPath("other.txt"));
        resetScreen();
    }
}

TEST_F(SaveFaultTest, NewFileOnAFullDiskIsNotLeftBehind) {
    ASSERT_TRUE(disk.fill(4096));
    auto entries = directoryEntries();
    editAs("NONAME.DOC", bigDocument());
    EXPECT_TRUE(pressF2ExpectingError());
    EXPECT_EQ(directoryEntries(), entries);
    EXPECT_EQ(documentLines(), bigDocument());
    expectStoreIntact();
}

TEST_F(HardLinkSaveTest, HardLinkedFileIsSavedInPlaceForEveryName) {
    writeHostFile("keep.txt", ORIGINAL);
    ASSERT_EQ(chmod(hostPath("keep.txt").c_str(), 0640), 0);
    ASSERT_EQ(link(hostPath("keep.txt").c_str(), hostPath("other.txt").c_str()), 0);
    ino_t inode = inodeOf("keep.txt");
    editAs("keep.txt", {"short", "text"});
    scriptKeys({extended(SCAN_F2)});
    dispatchScript();
    EXPECT_EQ(readHostFile("keep.txt"), "short\r\ntext");
    EXPECT_EQ(readHostFile("other.txt"), "short\r\ntext");
    EXPECT_EQ(inodeOf("keep.txt"), inode);
    struct stat st {};
    ASSERT_EQ(stat(hostPath("keep.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"keep.txt", "other.txt"}));
}

// The file size limit stops the save of a hard-linked file. Some file
// systems refuse the room for the new text before a byte of the old is
// touched (tmpfs); where the room is reserved past the limit (ext4) or not
// at all (ramfs), the in-place write stops part way and the old bytes go
// back over the part written. The file keeps them under both names.
TEST_F(HardLinkSaveTest, HardLinkedFileCutShortByTheSizeLimitKeepsItsOldBytes) {
    for (bool ramfs : {false, true}) {
        SCOPED_TRACE(ramfs ? "on a ramfs" : "on the tests' own disk");
        if (ramfs && !disk.mountRamfs(directory.string())) {
            std::printf("skipped: cannot mount a ramfs here (not root?)\n");
            continue;
        }
        std::string original(40 * 1024, 'o');
        writeHostFile("keep.txt", original);
        ASSERT_EQ(link(hostPath("keep.txt").c_str(), hostPath("other.txt").c_str()), 0);
        editAs("keep.txt", bigDocument());
        auto entries = directoryEntries();

        struct rlimit before {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = 100 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool banner = pressF2ExpectingError();
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, oldHandler);

        EXPECT_TRUE(banner);
        EXPECT_EQ(readHostFile("keep.txt"), original);
        EXPECT_EQ(readHostFile("other.txt"), original);
        EXPECT_EQ(directoryEntries(), entries);
        EXPECT_EQ(documentLines(), bigDocument());
        expectStoreIntact();
        std::filesystem::remove(hostPath("keep.txt"));
        std::filesystem::remove(hostPath("other.txt"));
    }
}

}  // namespace
