#include "console/cp437.h"
#include "tests/files/file_fixture.h"

namespace {

class FileNameTest : public FileTest {
protected:
    static std::string pathString() { return {reinterpret_cast<const char*>(pathText.text), pathText.length}; }
    // Row 24 as it shows: a zero byte is a blank cell.
    static std::string nameLine() {
        std::string row = rowText(24);
        std::replace(row.begin(), row.end(), '\0', ' ');
        return row;
    }
    static void expectNameLineAttributes() {
        for (int c = 0; c < SCREEN_COLS; ++c) ASSERT_EQ(screen.cells[24][c].attr, ATTR_NAME_LINE) << c;
    }
    static std::string padded(const std::string& s) { return s + std::string(SCREEN_COLS - s.size(), ' '); }
    // Enters `dir` (a host path) the way the process starts in it.
    static void startIn(const std::filesystem::path& dir) {
        std::filesystem::current_path(dir);
        resetDosForTests();
        buildPath();
    }
    // The host directory as the name line spells it.
    static std::string dosForm(const std::filesystem::path& dir) {
        std::string s = "C:" + dir.string();
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }
};

TEST_F(FileNameTest, StartUpShowsTheWorkingDirectoryAndNonameDoc) {
    std::string expected = dosForm(directory) + "\\NONAME.DOC";
    EXPECT_EQ(nameLine(), padded(expected));
    expectNameLineAttributes();
    // Drive and directory, a backslash, and the whole 13-byte name field.
    EXPECT_EQ(pathText.length, expected.size() + 2);
    EXPECT_EQ(pathString(), expected + std::string(2, '\0'));
    EXPECT_EQ(pathText.text[pathText.length], 0);
}

TEST_F(FileNameTest, RootAndMappedDrives) {
    startIn("/");
    EXPECT_EQ(pathString(), std::string("C:\\NONAME.DOC\0\0\0", 16).substr(0, 15));
    EXPECT_EQ(pathText.length, 15);
    EXPECT_EQ(nameLine(), padded("C:\\NONAME.DOC"));

    startIn("/tmp");
    std::memcpy(fileName.name, "A.TXT\0\0\0\0\0\0\0\0", 13);
    buildPath();
    EXPECT_EQ(pathText.length, 19);
    EXPECT_EQ(pathString(), std::string("C:\\tmp\\A.TXT\0\0\0\0\0\0\0", 19));

    std::filesystem::create_directory(directory / "sub");
    mapDriveForTests('E', directory.c_str());
    selectDrive(4);
    changeDirectory("sub");
    buildPath();
    EXPECT_EQ(nameLine(), padded("E:\\sub\\A.TXT"));
}

TEST_F(FileNameTest, NameLineShowsExactlyTheLengthAndBlanksTheRest) {
    // Whatever was on row 24 before is gone, in the name line's attribute.
    writeRun(24, 0, textOf(cp437<"░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░">()), 0x70);
    std::string typed = "D:\\X.TXT";
    pathText = {};
    pathText.length = static_cast<uint8_t>(typed.size());
    std::copy(typed.begin(), typed.end(), pathText.text);
    pathText.text[typed.size() + 1] = 'Z';  // beyond the length: never shown
    drawNameLine();
    EXPECT_EQ(nameLine(), padded(typed));
    expectNameLineAttributes();
}

// A directory that is just short enough fills the row; one character more
// cannot be named whole, and the path must never name somewhere else.
TEST_F(FileNameTest, LongestDirectoriesAreExactOrNotUsedAtAll) {
    // Drive and directory "C:\" + dir: dir of 63 characters is the longest
    // that leaves room for the backslash and the name field.
    // Components of at most 12 characters keep their names on the drive.
    auto nested = [&](size_t length, char c) {
        std::filesystem::path p = directory;
        size_t have = directory.string().size() - 1;  // without the leading '/'
        while (have < length) {
            size_t part = std::min<size_t>(12, length - have - 1);
            if (length - have - 1 - part == 1) --part;  // never leave just a separator
            p /= std::string(part, c);
            have += part + 1;
        }
        return p;
    };
    std::filesystem::path fits = nested(63, 'f');
    std::filesystem::path tooLong = nested(64, 'g');
    std::filesystem::path deeper = tooLong / std::string(12, 'h');
    ASSERT_EQ(fits.string().size(), 64u);
    ASSERT_EQ(tooLong.string().size(), 65u);
    std::filesystem::create_directories(fits);
    std::filesystem::create_directories(deeper);

    startIn(fits);
    std::string expected = dosForm(fits) + "\\NONAME.DOC";
    EXPECT_EQ(pathText.length, 79);
    EXPECT_EQ(nameLine(), padded(expected));
    setDocument({"saved"});
    ASSERT_TRUE(saveDocument(pathText));
    EXPECT_TRUE(std::filesystem::exists(fits / "NONAME.DOC"));

    for (const auto& dir : {tooLong, deeper}) {
        SCOPED_TRACE(dir.string());
        startIn(dir);
        EXPECT_EQ(pathText.length, 0);
        EXPECT_EQ(nameLine(), padded(""));
        expectNameLineAttributes();
        scriptKeys({ESC_KEY});
        EXPECT_FALSE(saveDocument(pathText));
        EXPECT_TRUE(errorBannerShown());
        resetScreen();
    }
    // Nothing was written anywhere on the way: not in the directories, not
    // in a shortened form of them.
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(directory))
        if (e.is_regular_file()) files.push_back(e.path().string());
    EXPECT_EQ(files, (std::vector<std::string>{(fits / "NONAME.DOC").string()}));
}

}  // namespace
