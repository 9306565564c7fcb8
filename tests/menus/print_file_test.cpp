// Utility -> Print File against a CUPS scheduler of the test's own: the whole
// document arrives as one job, each line followed by CR LF, and the menus
// close.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/cups_fixture.h"
#include "tests/support/editor_model.h"
#include "tests/support/key_script.h"

namespace {

class PrintFileTest : public PrivateCupsTest {
protected:
    static void printFile(std::initializer_list<ScriptedKey> after = {}) {
        scriptKeys({extended(SCAN_F10), extended(SCAN_RIGHT), extended(SCAN_RIGHT), extended(SCAN_DOWN),
                    extended(SCAN_DOWN), extended(SCAN_DOWN), ENTER_KEY});
        scriptKeys(after);
        runScript();
    }
};

TEST_F(PrintFileTest, PrintsEveryLineOfTheDocument) {
    std::vector<std::string> lines;
    std::string expected;
    for (int i = 1; i <= 10; ++i) {
        lines.push_back(i == 4 ? "" : "line " + std::to_string(i));
        expected += lines.back() + "\r\n";
    }
    setDocument(lines);
    editor.blockBegin = 3;  // a marked block changes nothing: the whole document goes
    editor.blockEnd = 5;
    printFile();

    EXPECT_EQ(capturedAfter(expected), expected);
    EXPECT_EQ(documentLines(), lines);
    EXPECT_TRUE(cursorVisible()) << "the menus closed";
    EXPECT_EQ(screen.cells[0][21].attr, ATTR_TEXT);
}

TEST_F(PrintFileTest, APrinterThatCannotPrintShowsTheBannerAndTheMenusClose) {
    ASSERT_EQ(lpadmin(std::string("cupsdisable ") + QUEUE), 0);
    setDocument({"one", "two"});
    printFile({typed('x')});  // the key answers the banner and is not typed

    EXPECT_EQ(scriptRemaining(), 0u);
    EXPECT_EQ(documentLines(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(rowText(10, 0, 3), "   ") << "the banner is taken down";
    EXPECT_TRUE(cursorVisible());
    EXPECT_FALSE(std::filesystem::exists(capture()));
}

}  // namespace
