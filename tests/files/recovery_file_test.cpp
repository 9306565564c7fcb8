#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/files.h"
#include "tests/files/file_fixture.h"

namespace fs = std::filesystem;

namespace {

FileName nameOf(const char* s) {
    FileName n{};
    std::memcpy(n.name, s, std::strlen(s));
    return n;
}

TEST(RecoveryFile, NamesAddSaveToThePathAndToTheBareName) {
    RecoveryNames names = recoveryNames(pathOf("C:\\home\\ann\\NONAME.DOC"), nameOf("NONAME.DOC"));
    EXPECT_STREQ(names.beside, "C:\\home\\ann\\NONAME.DOC.save");
    EXPECT_STREQ(names.fallback, "NONAME.DOC.save");
    // No path (a directory that could not be said): no name beside it.
    names = recoveryNames(PathText{}, nameOf("NONAME.DOC"));
    EXPECT_STREQ(names.beside, "");
    EXPECT_STREQ(names.fallback, "NONAME.DOC.save");
}

TEST(RecoveryFile, LongestPathAndFullNameFieldStillFit) {
    std::string path = "C:\\" + std::string(64, 'd') + "\\ABCDEFGH.TXT";
    ASSERT_EQ(path.size(), 80u);
    FileName full{};
    std::memcpy(full.name, "ABCDEFGH.TXTX", 13);  // no terminator in the field
    RecoveryNames names = recoveryNames(pathOf(path), full);
    EXPECT_EQ(std::string(names.beside), path + ".save");
    EXPECT_STREQ(names.fallback, "ABCDEFGH.TXTX.save");
}

TEST(RecoveryFile, ZerosPaddingThePathsNameFieldAreNotPartOfIt) {
    PathText p = pathOf(std::string("C:\\A.B\0\0\0\0\0\0\0\0\0\0", 16));
    RecoveryNames names = recoveryNames(p, nameOf("A.B"));
    EXPECT_STREQ(names.beside, "C:\\A.B.save");
}

// The editor started in a scratch working directory, as the program is.
class RecoveryWrite : public FileTest {
protected:
    // Types the lines in insert mode, where Enter splits.
    void type(std::initializer_list<const char*> lines) {
        scriptKeys({extended(SCAN_INS)});
        bool first = true;
        for (const char* line : lines) {
            if (!first) scriptKeys({ENTER_KEY});
            scriptText(line);
            first = false;
        }
        dispatchScript();
    }
    // pathText naming `name` in host directory `hostDir`.
    void currentFileIs(const fs::path& hostDir, const char* name) {
        std::string dosPath = "C:" + hostDir.string() + "/" + name;
        for (char& c : dosPath)
            if (c == '/') c = '\\';
        pathText = pathOf(dosPath);
        fileName = nameOf(name);
    }
    RecoveryOutcome recover(std::string& usedName) {
        char used[RECOVERY_NAME_SIZE] = {};
        RecoveryOutcome outcome = writeRecoveryFile(used);
        usedName = used;
        return outcome;
    }
    std::string contents(const fs::path& p) const { return readHostFile(fs::relative(p, directory)); }
};

TEST_F(RecoveryWrite, OneEmptyLineWritesNothing) {
    std::string used;
    EXPECT_EQ(recover(used), RecoveryOutcome::NotNeeded);
    EXPECT_TRUE(fs::is_empty(directory));
}

TEST_F(RecoveryWrite, TheDocumentGoesBesideTheFileAsASaveWouldWriteIt) {
    type({"first", "", "third line"});
    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(contents(directory / "NONAME.DOC.save"), "first\r\n\r\nthird line");
    EXPECT_FALSE(fs::exists(directory / "NONAME.DOC")) << "the document's own file is not touched";
}

TEST_F(RecoveryWrite, ASingleLineWithTextIsWritten) {
    type({"x"});
    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(contents(directory / "NONAME.DOC.save"), "x");
}

TEST_F(RecoveryWrite, AnExistingRecoveryFileIsKeptAndTheWorkingDirectoryTakesOver) {
    fs::create_directory(directory / "sub");
    currentFileIs(directory / "sub", "NOTES.TXT");
    std::ofstream(directory / "sub" / "NOTES.TXT.save") << "older";
    type({"new text"});
    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(used, "NOTES.TXT.save");
    EXPECT_EQ(contents(directory / "sub" / "NOTES.TXT.save"), "older");
    EXPECT_EQ(contents(directory / "NOTES.TXT.save"), "new text");

    // Both taken: numbered names, beside the file first; nothing is
    // overwritten, and only when every name is taken does it fail.
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(contents(directory / "sub" / "NOTES.TXT.save2"), "new text");
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(used, "NOTES.TXT.save2");
    EXPECT_EQ(contents(directory / "NOTES.TXT.save2"), "new text");
    for (int i = 0; i < 14; ++i) ASSERT_EQ(recover(used), RecoveryOutcome::Written);  // 3 … 9, both places
    EXPECT_EQ(recover(used), RecoveryOutcome::Failed);
    EXPECT_EQ(contents(directory / "sub" / "NOTES.TXT.save"), "older");
    EXPECT_EQ(contents(directory / "NOTES.TXT.save"), "new text");
    EXPECT_EQ(std::distance(fs::directory_iterator(directory / "sub"), fs::directory_iterator{}), 9);
}

// A directory too deep to be said in 64 bytes leaves the path empty; the
// recovery file then goes under the file's own name in the working
// directory, never under a name made of ".save" alone.
TEST_F(RecoveryWrite, AnEmptyPathSendsItToTheFilesNameInTheWorkingDirectory) {
    fs::path deep = directory;
    for (int level = 0; level < 7; ++level) deep /= "a directory name too long " + std::to_string(level);
    fs::create_directories(deep);
    fs::current_path(deep);
    resetDosForTests();
    buildPath();
    ASSERT_EQ(pathText.length, 0) << "the directory must be one that cannot be said";
    type({"word"});
    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(used, "NONAME.DOC.save");
    EXPECT_EQ(contents(deep / "NONAME.DOC.save"), "word");
    EXPECT_FALSE(fs::exists(deep / ".save"));
    EXPECT_EQ(std::distance(fs::directory_iterator(deep), fs::directory_iterator{}), 1);
}

TEST_F(RecoveryWrite, ADirectoryThatIsGoneSendsItToTheWorkingDirectory) {
    currentFileIs(directory / "gone", "A.TXT");
    type({"kept"});
    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(contents(directory / "A.TXT.save"), "kept");
}

}  // namespace
