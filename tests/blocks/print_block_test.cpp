// Print Block against a CUPS scheduler of the test's own, whose default
// queue captures each job's bytes in a file: exactly the marked lines arrive,
// each followed by CR LF, and a printer that cannot print costs the ERROR
// banner and nothing else.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/printer.h"
#include "tests/blocks/block_document.h"
#include "tests/support/cups_fixture.h"

namespace {

using namespace block_test;

class PrintBlockTest : public PrivateCupsTest {};

TEST_F(PrintBlockTest, SendsExactlyTheMarkedLinesEachWithCrLf) {
    const std::string longLine(100, 'x');
    setDocument({"one", "two", longLine, "", "five", "six"});
    placeAt(6, 7, 2, 5);
    const Snapshot before = snapshot();
    scribble();
    press(SCAN_LETTER_P);

    const std::string expected = "two\r\n" + longLine + "\r\n\r\n";
    EXPECT_EQ(capturedAfter(expected), expected);
    EXPECT_EQ(editor, before.state);
    EXPECT_EQ(documentLines(), before.lines);
    EXPECT_FALSE(scribbleIntact()) << "the window is repainted";
    EXPECT_EQ(highlightedLines(), (std::vector<unsigned>{2, 3, 4}));
}

TEST_F(PrintBlockTest, APrinterThatCannotPrintShowsTheBannerOnly) {
    struct Case {
        const char* what;
        void (*breakIt)();
        void (*mendIt)();
    } cases[] = {
        {"stopped queue", [] { ASSERT_EQ(lpadmin(std::string("cupsdisable ") + QUEUE), 0); },
         [] { ASSERT_EQ(addQueue(), 0); }},
        // The scheduler is there and ready; only the library is missing.
        {"no libcups on the machine", [] { usePrinterLibraryForTests("libquire-no-such-cups.so.2"); },
         [] { usePrinterLibraryForTests(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.breakIt();
        setDocument(numberedLines(12));
        placeAt(9, 10, 3, 7);
        const Snapshot before = snapshot();
        scriptKeys({shiftCtrl(SCAN_LETTER_P), typed('x')});  // the second key answers the banner
        dispatchScript();

        EXPECT_EQ(scriptRemaining(), 0u);
        EXPECT_EQ(editor, before.state);
        EXPECT_EQ(documentLines(), before.lines) << "the key that answered the banner is not typed";
        EXPECT_EQ(rowText(10, 0, 3), "L8 ") << "the banner is taken down";
        EXPECT_FALSE(std::filesystem::exists(capture()));

        // Mended, the next print holds only its own lines.
        c.mendIt();
        press(SCAN_LETTER_P);
        EXPECT_EQ(capturedAfter("L3\r\nL4\r\nL5\r\nL6\r\n"), "L3\r\nL4\r\nL5\r\nL6\r\n");
        std::filesystem::remove(capture());
    }
}

}  // namespace
