/*
 * Checks the names a recovery copy gets and the conditions under which it is written. The first
 * tests call recoveryNames directly; the RecoveryWrite tests run the editor in a scratch
 * directory, type a document and call writeRecoveryFile through recover. The editor's current path
 * and name, set by currentFileIs or left at their defaults, decide where the copy goes. The tests
 * then read the directory to see what was created and what was left alone.
 */
#include "console/terminal/recovery_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "tests/support/editor_fixture.h"

namespace fs = std::filesystem;

namespace {

// The zeroed text field supplies the padding after the copied bytes. Nothing is clipped here, so s
// must fit the field, and its size must fit the one-byte length.
PathText pathOf(const std::string& s) {
    PathText p{};
    p.length = static_cast<uint8_t>(s.size());
    std::memcpy(p.text, s.data(), s.size());
    return p;
}

// A name shorter than the field is ended by the zeros already there; one that fills it has no
// terminator, which the next but one test builds by hand.
FileName nameOf(const char* s) {
    FileName n{};
    std::memcpy(n.name, s, std::strlen(s));
    return n;
}

TEST(RecoveryFile, NamesAddSaveToThePathAndToTheBareName) {
    RecoveryNames names = recoveryNames(pathOf("C:\\home\\ann\\NONAME.DOC"), nameOf("NONAME.DOC"));
    EXPECT_STREQ(names.beside, "C:\\home\\ann\\NONAME.DOC.save");
    EXPECT_STREQ(names.fallback, "NONAME.DOC.save");
}

TEST(RecoveryFile, LongestPathAndFullNameFieldStillFit) {
    // 3 for the drive and root, 64 for the directory, 1 for the separator and 12 for the name make
    // 80.
    std::string path = "C:\\" + std::string(64, 'd') + "\\ABCDEFGH.TXT";
    ASSERT_EQ(path.size(), 80u);
    FileName full{};
    std::memcpy(full.name, "ABCDEFGH.TXTX", 13);  // no terminator in the field
    RecoveryNames names = recoveryNames(pathOf(path), full);
    EXPECT_EQ(std::string(names.beside), path + ".save");
    EXPECT_STREQ(names.fallback, "ABCDEFGH.TXTX.save");
}

TEST(RecoveryFile, ZerosPaddingThePathsNameFieldAreNotPartOfIt) {
    // The explicit size keeps the zeros in the string, so length becomes 16 although the path has
    // only 6 characters before the first zero.
    PathText p = pathOf(std::string("C:\\A.B\0\0\0\0\0\0\0\0\0\0", 16));
    RecoveryNames names = recoveryNames(p, nameOf("A.B"));
    EXPECT_STREQ(names.beside, "C:\\A.B.save");
}

// Binary mode keeps CR LF as it is on disk. A file that can't be opened gives an empty string, the
// same as an empty file.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The editor started in a scratch working directory, as the program is.
class RecoveryWrite : public EditorTest {
protected:
    fs::path dir;
    fs::path oldCwd;

    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char templ[] = "/tmp/qrXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        oldCwd = fs::current_path();
        fs::current_path(dir);
        // Runs after the change of directory, so the editor's own start already happens in the
        // scratch directory.
        EditorTest::SetUp();
    }
    void TearDown() override {
        // Leave the directory before deleting it, or the process would stand in one that no longer
        // exists and the next SetUp could not read its current path.
        fs::current_path(oldCwd);
        fs::remove_all(dir);
        EditorTest::TearDown();
    }
    // Types the lines in insert mode, where Enter splits.
    void type(std::initializer_list<const char*> lines) {
        scriptKeys({extended(SCAN_INS)});
        bool first = true;
        for (const char* line : lines) {
            // Enter goes between lines and not after the last, so the document ends without a line
            // break.
            if (!first) scriptKeys({ENTER_KEY});
            scriptText(line);
            first = false;
        }
        dispatchScript();
    }
    // pathText naming `name` in host directory `hostDir`.
    void currentFileIs(const fs::path& hostDir, const char* name) {
        // An absolute /tmp/x/sub with NOTES.TXT becomes C:\tmp\x\sub\NOTES.TXT. Only the editor's
        // variables change; no file or directory is created.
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
};

TEST_F(RecoveryWrite, OneEmptyLineWritesNothing) {
    std::string used;
    EXPECT_EQ(recover(used), RecoveryOutcome::NotNeeded);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(RecoveryWrite, TheDocumentGoesBesideTheFileAsASaveWouldWriteIt) {
    type({"first", "", "third line"});
    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(contents(dir / "NONAME.DOC.save"), "first\r\n\r\nthird line");
    EXPECT_FALSE(fs::exists(dir / "NONAME.DOC")) << "the document's own file is not touched";
}

TEST_F(RecoveryWrite, ASingleLineWithTextIsWritten) {
    type({"x"});
    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(contents(dir / "NONAME.DOC.save"), "x");
}

TEST_F(RecoveryWrite, AnExistingRecoveryFileIsKeptAndTheWorkingDirectoryTakesOver) {
    fs::create_directory(dir / "sub");
    currentFileIs(dir / "sub", "NOTES.TXT");
    std::ofstream(dir / "sub" / "NOTES.TXT.save") << "older";
    type({"new text"});
    std::string used;
    // The name beside the file holds "older", so the copy falls back to the bare name, which lands
    // in the scratch directory.
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(used, "NOTES.TXT.save");
    EXPECT_EQ(contents(dir / "sub" / "NOTES.TXT.save"), "older");
    EXPECT_EQ(contents(dir / "NOTES.TXT.save"), "new text");

    // Both taken: numbered names, beside the file first; nothing is
    // overwritten, and only when every name is taken does it fail.
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(contents(dir / "sub" / "NOTES.TXT.save2"), "new text");
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(used, "NOTES.TXT.save2");
    EXPECT_EQ(contents(dir / "NOTES.TXT.save2"), "new text");
    // Seven numbers in two places make 14 copies, after which all 18 names are taken.
    for (int i = 0; i < 14; ++i) ASSERT_EQ(recover(used), RecoveryOutcome::Written);  // 3 … 9, both places
    EXPECT_EQ(recover(used), RecoveryOutcome::Failed);
    EXPECT_EQ(contents(dir / "sub" / "NOTES.TXT.save"), "older");
    EXPECT_EQ(contents(dir / "NOTES.TXT.save"), "new text");
    // The nine are .save and .save2 to .save9; NOTES.TXT itself was never created.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator{}), 9);
}

TEST_F(RecoveryWrite, ADirectoryThatIsGoneSendsItToTheWorkingDirectory) {
    // The directory "gone" is never made, so here the first name fails because it can't be
    // created, not because it is taken.
    currentFileIs(dir / "gone", "A.TXT");
    type({"kept"});
    std::string used;
    ASSERT_EQ(recover(used), RecoveryOutcome::Written);
    EXPECT_EQ(contents(dir / "A.TXT.save"), "kept");
}

}  // namespace
