// Print Block against a CUPS scheduler of the test's own, whose default
// queue captures each job's bytes in a file: exactly the marked lines arrive,
// each followed by CR LF, and a printer that cannot print costs the ERROR
// banner and nothing else.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/blocks/block_document.h"

namespace {

namespace fs = std::filesystem;
using namespace block_test;

fs::path sourceRoot() {
    if (const char* dir = std::getenv("QUIRE_SOURCE_DIR")) return dir;
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PrintBlockTest : public EditorTest {
protected:
    static void SetUpTestSuite() {
        unsetenv("LPDEST");
        unsetenv("PRINTER");
        char pattern[] = "/tmp/quire-block-cups-XXXXXX";
        if (!mkdtemp(pattern)) {
            startFailure = "no temporary directory";
            return;
        }
        serverDir = pattern;
        const int status = server("start", "");
        if (status == 77)
            skipReason = "cupsd is not installed; Print Block is not tested against a scheduler";
        else if (status != 0)
            startFailure = "the test's CUPS scheduler did not start";
    }
    static void TearDownTestSuite() {
        if (serverDir.empty()) return;
        server("stop", "");
        std::error_code ignored;
        fs::remove_all(serverDir, ignored);
    }

    void SetUp() override {
        if (!skipReason.empty()) GTEST_SKIP() << skipReason;
        ASSERT_TRUE(startFailure.empty()) << startFailure;
        EditorTest::SetUp();
        const std::string socket = (serverDir / "cups.sock").string();
        setenv("CUPS_SERVER", socket.c_str(), 1);
        cupsSetServer(socket.c_str());
        ASSERT_EQ(server("add", QUEUE), 0);
        fs::remove(capture());
    }
    void TearDown() override {
        EditorTest::TearDown();
        unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }

    // `command` of the test server script for our directory, with `queue`.
    static int server(const std::string& command, const std::string& queue) {
        return run("bash '" + (sourceRoot() / "tests/support/cups_server.sh").string() + "' " + command + " '" +
                   serverDir.string() + "' " + queue + " >/dev/null");
    }
    static int lpadmin(const std::string& command) {
        return run("CUPS_SERVER='" + (serverDir / "cups.sock").string() + "' " + command + " >/dev/null 2>&1");
    }
    static fs::path capture() { return serverDir / "out" / QUEUE; }

    // What the queue has received once it holds `expected.size()` bytes, or
    // whatever came within the deadline.
    static std::string printedAfter(const std::string& expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string got;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(capture(), std::ios::binary);
            got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (got.size() >= expected.size()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return got;
    }

    static constexpr const char* QUEUE = "blocks";
    static inline fs::path serverDir;
    static inline std::string skipReason;
    static inline std::string startFailure;
};

TEST_F(PrintBlockTest, SendsExactlyTheMarkedLinesEachWithCrLf) {
    const std::string longLine(100, 'x');
    loadDocument({"one", "two", longLine, "", "five", "six"});
    placeAt(6, 7, 2, 5);
    const Snapshot before = snapshot();
    scribble();
    press(SCAN_LETTER_P);

    const std::string expected = "two\r\n" + longLine + "\r\n\r\n";
    EXPECT_EQ(printedAfter(expected), expected);
    EXPECT_TRUE(sameState(editor, before.state));
    EXPECT_EQ(currentLines(), before.lines);
    EXPECT_FALSE(scribbleIntact()) << "the window is repainted";
    EXPECT_EQ(highlightedLines(), (std::vector<unsigned>{2, 3, 4}));
}

TEST_F(PrintBlockTest, APrinterThatCannotPrintShowsTheBannerOnly) {
    ASSERT_EQ(lpadmin(std::string("cupsdisable ") + QUEUE), 0);
    loadDocument(numberedLines(12));
    placeAt(9, 10, 3, 7);
    const Snapshot before = snapshot();
    scriptKeys({shiftCtrl(SCAN_LETTER_P), typed('x')});  // the second key answers the banner
    dispatchScript();

    EXPECT_EQ(scriptRemaining(), 0u);
    EXPECT_TRUE(sameState(editor, before.state));
    EXPECT_EQ(currentLines(), before.lines) << "the key that answered the banner is not typed";
    EXPECT_EQ(rowText(10, 0, 3), "L8 ") << "the banner is taken down";
    EXPECT_FALSE(fs::exists(capture()));
}

}  // namespace
