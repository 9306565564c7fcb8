// The Load dialog meeting a directory that changes under it or cannot be
// read. Whatever happened, the document, its name and path, the pool and the
// current directory stay consistent, and nothing appears on disk.
#include <sys/stat.h>

#include "tests/files/file_fixture.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

class LoadFaultTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        setDocument({"mine", "unsaved"});
        oldPath = pathString();
        blocksBefore = blocksAvailable();
    }

    static std::string pathString() { return {reinterpret_cast<const char*>(pathText.text), pathText.length}; }
    static std::string currentDirectory() {
        char dir[65] = {};
        return getCurrentDirectory(dir) ? dir : "<refused>";
    }
    // The document, its name and path, and the pool are as SetUp left them.
    bool documentAsItWas() const {
        return documentLines() == std::vector<std::string>{"mine", "unsaved"} && pathString() == oldPath &&
               std::string(reinterpret_cast<const char*>(fileName.name)) == "NONAME.DOC" &&
               blocksAvailable() == blocksBefore &&
               checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd) == nullptr;
    }

    std::string oldPath;
    unsigned blocksBefore = 0;
};

TEST_F(LoadFaultTest, FileThatChangesBetweenTheListAndEnterIsNotLoaded) {
    struct Case {
        const char* what;
        void (*change)(const fs::path& file);
        std::vector<std::string> entriesAfter;
    } cases[] = {
        {"removed", [](const fs::path& f) { fs::remove(f); }, {}},
        {"now a directory", [](const fs::path& f) { fs::remove(f), fs::create_directory(f); }, {"A.TXT"}},
        {"now a FIFO", [](const fs::path& f) { fs::remove(f), mkfifo(f.c_str(), 0644); }, {"A.TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = directory / "A.TXT";
        writeHostFile("A.TXT", "never read");
        scriptKeys({extended(SCAN_F3)});
        scriptAction([&] { c.change(file); });
        scriptKeys({ENTER_KEY, ESC_KEY});
        runScript();
        EXPECT_EQ(scriptRemaining(), 0u) << "the ERROR banner took Esc";
        EXPECT_TRUE(cursorVisible());
        EXPECT_TRUE(documentAsItWas());
        EXPECT_EQ(directoryEntries(), c.entriesAfter);
        fs::remove_all(file);
    }
}

TEST_F(LoadFaultTest, DirectoryThatChangesBetweenTheListAndEnterIsNotEntered) {
    struct Case {
        const char* what;
        void (*change)(const fs::path& dir);
    } cases[] = {
        {"removed", [](const fs::path& d) { fs::remove(d); }},
        {"now a file", [](const fs::path& d) { fs::remove(d), std::ofstream(d) << "x"; }},
    };
    const std::string here = currentDirectory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = directory / "sub";
        fs::create_directory(dir);
        // ".", "..", then "sub"; after the refusal the list shows the same
        // directory again, where Esc closes the dialog.
        scriptKeys({extended(SCAN_F3), extended(SCAN_DOWN), extended(SCAN_DOWN)});
        scriptAction([&] { c.change(dir); });
        scriptKeys({ENTER_KEY, ESC_KEY});
        runScript();
        EXPECT_EQ(scriptRemaining(), 0u);
        EXPECT_TRUE(cursorVisible()) << "Esc closed the dialog";
        EXPECT_EQ(currentDirectory(), here);
        EXPECT_TRUE(documentAsItWas());
        fs::remove_all(dir);
    }
}

// As a user whom permissions bind: a directory that cannot be listed is not
// entered; and the current directory closed while the editor is in it still
// lists "." and "..", which leads out.
TEST_F(LoadFaultTest, DirectoryThatCannotBeReadIsNeitherEnteredNorListed) {
    fs::create_directories(directory / "closed");
    fs::create_directories(directory / "open");
    fs::permissions(directory, static_cast<fs::perms>(0777));
    fs::permissions(directory / "open", static_cast<fs::perms>(0777));
    fs::permissions(directory / "closed", static_cast<fs::perms>(0311));
    const std::string here = currentDirectory();
    int result = unprivileged([&] {
        if (access((directory / "closed").c_str(), R_OK) == 0) return PERMISSIONS_DO_NOT_BIND;
        int passed = 0;
        // ".", "..", "closed", "open": Enter on "closed" lists "." again.
        scriptKeys({extended(SCAN_F3), extended(SCAN_DOWN), extended(SCAN_DOWN), ENTER_KEY, ESC_KEY});
        runScript();
        if (currentDirectory() == here && documentAsItWas()) passed |= 1;

        // Into "open", and out with Esc; then "open" is closed, and the
        // dialog opened in it again still leads out by "..".
        scriptKeys({extended(SCAN_F3), extended(SCAN_DOWN), extended(SCAN_DOWN), extended(SCAN_DOWN), ENTER_KEY,
                    ESC_KEY});
        scriptAction([&] { chmod((directory / "open").c_str(), 0311); });
        scriptKeys({extended(SCAN_F3), extended(SCAN_DOWN), ENTER_KEY, ESC_KEY});
        runScript();
        if (currentDirectory() == here && cursorVisible() && documentAsItWas()) passed |= 2;
        return passed;
    });
    fs::permissions(directory / "open", static_cast<fs::perms>(0777));
    fs::permissions(directory / "closed", static_cast<fs::perms>(0777));
    if (result < 0 || result == PERMISSIONS_DO_NOT_BIND) GTEST_SKIP() << "no user whom permissions bind";
    EXPECT_EQ(result, 3) << "bit 1: the closed directory not entered, 2: a directory closed while in it";
}

}  // namespace
