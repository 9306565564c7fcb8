// Printing against a CUPS scheduler of the test's own: a raw queue whose
// backend captures each job's bytes into a file.
#include <cups/cups.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "console/dos.h"
#include "console/printer.h"
#include "files/files.h"
#include "tests/support/editor_fixture.h"

namespace {

namespace fs = std::filesystem;

// QUIRE_SOURCE_DIR wins when set. Otherwise three steps up from this source file, past its own
// name, console and tests, give the root; a relative __FILE__ makes that depend on the working
// directory.
fs::path sourceRoot() {
    if (const char* dir = std::getenv("QUIRE_SOURCE_DIR")) return dir;
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

// Runs the CUPS test server script; its exit status.
int serverScript(const std::string& arguments) {
    std::string command = "bash '" + (sourceRoot() / "tests/support/cups_server.sh").string() + "' " + arguments;
    // std::system gives a wait status, not an exit code. A shell ended by a signal becomes -1,
    // which no real exit code can equal.
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Child processes learn the server from the environment variable, while cupsSetServer redirects
// the CUPS library inside this process.
void useServer(const std::string& server) {
    setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(server.c_str());
}

void forgetServer() {
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

// Makes the document hold `lines`.
void setDocument(const std::vector<std::string>& lines) {
    newDocument();
    // The first text fills the line a new document already has; each later one is linked after the
    // current line before it is filled. Length is a uint8_t, so a text must not exceed 255 bytes.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            linePosition.previous = linePosition.current;
            linePosition.current = linkEmptyLine(linePosition.current);
            ++editor.lineCount;
        }
        workingLine.length = static_cast<uint8_t>(lines[i].size());
        std::copy(lines[i].begin(), lines[i].end(), workingLine.text);
        storeWorkingLine();
    }
}

// The empty script matters as much as the colour: it shows that the scripted key was taken as well
// as the banner painted.
bool errorBannerShown() { return screen.cells[10][0].attr == ATTR_ERROR && scriptRemaining() == 0; }

const std::vector<std::string> DOCUMENT = {
    "line one", "line two", std::string("tab\t\x01\xB0\xDB", 7), std::string("c\xE0\xFF\x0C" "end", 7), "last",
};

// One scheduler serves the whole suite, but each test gets a fresh capture file and adds the queue
// again. The suite's set-up only records why it could not start; SetUp then turns that into a skip
// or a failure for each test.
class PrinterTest : public EditorTest {
protected:
    static void SetUpTestSuite() {
        // CUPS lets LPDEST and PRINTER choose the default destination, so a developer's own
        // settings could steer jobs away from the test queue.
        unsetenv("LPDEST");
        unsetenv("PRINTER");
        char pattern[] = "/tmp/quire-cups-XXXXXX";
        if (!mkdtemp(pattern)) {
            startFailure = "no temporary directory";
            return;
        }
        serverDir = pattern;
        int status = serverScript("start '" + serverDir.string() + "'");
        // Status 77 from the script skips the tests; any other nonzero status fails them.
        if (status == 77)
            skipReason = "cupsd is not installed; printing against a real scheduler is not tested";
        else if (status != 0)
            startFailure = "the test's CUPS scheduler did not start (status " + std::to_string(status) + ")";
    }
    static void TearDownTestSuite() {
        if (!serverDir.empty()) {
            // The scheduler is stopped before its directory goes, since its socket lies there. The
            // error_code overload keeps a failed removal from throwing.
            serverScript("stop '" + serverDir.string() + "'");
            std::error_code ignored;
            fs::remove_all(serverDir, ignored);
        }
        forgetServer();
    }

    void SetUp() override {
        if (!skipReason.empty()) GTEST_SKIP() << skipReason;
        ASSERT_TRUE(startFailure.empty()) << startFailure;
        EditorTest::SetUp();
        // From here on, CUPS calls in this process go to the private scheduler. The old capture is
        // removed before the test prints, or capturedAfter could return an earlier test's bytes.
        useServer(socket());
        fs::remove(capture());
        ASSERT_EQ(admin("add '" + serverDir.string() + "' " + QUEUE), 0);
        setDocument(DOCUMENT);
    }
    void TearDown() override {
        EditorTest::TearDown();
        forgetServer();
    }

    static std::string socket() { return (serverDir / "cups.sock").string(); }
    static fs::path capture() { return serverDir / "out" / QUEUE; }
    static int admin(const std::string& arguments) { return serverScript(arguments); }
    // Runs any CUPS command line, not just lpadmin, against the private scheduler. The assignment
    // before the command affects that command alone.
    static int lpadmin(const std::string& command) {
        std::string line = "CUPS_SERVER='" + socket() + "' " + command + " >/dev/null 2>&1";
        int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static int jobCount() {
        cups_job_t* jobs = nullptr;
        // Completed jobs are counted too, so a job that finishes quickly still raises the number.
        // The null name and the 0 ask for every destination and every user.
        int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        cupsFreeJobs(n, jobs);
        return n;
    }

    // Waits until the captured output is at least as long as `expected`
    // (jobs take a moment to pass the scheduler), then returns it.
    static std::string capturedAfter(const std::string& expected) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string got;
        // A file not there yet reads as empty and is tried again. After 20 seconds whatever has
        // arrived is returned, so the caller's comparison shows what is missing.
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(capture(), std::ios::binary);
            got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (got.size() >= expected.size()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return got;
    }

    static constexpr const char* QUEUE = "capture";
    static inline fs::path serverDir;
    static inline std::string skipReason;
    static inline std::string startFailure;
};

TEST_F(PrinterTest, EachPrintIsOneJobOfUtf8TextWithLineEndsKept) {
    int before = jobCount();
    // Arguments are the first line and the number of lines: 3 and 2 print the third and fourth.
    printLines(3, 2);
    // Control codes other than line ends, tab and form feed print as the
    // glyphs the screen shows; high bytes as their code page 437 glyphs.
    std::string first = "tab\t☺░█\r\ncα\u00A0\fend\r\n";
    EXPECT_EQ(capturedAfter(first), first);
    EXPECT_EQ(jobCount(), before + 1);

    printLines(5, 1);
    // The capture file is not cleared between the prints, so the second job's text is expected
    // after the first's.
    std::string both = first + "last\r\n";
    EXPECT_EQ(capturedAfter(both), both);
    EXPECT_EQ(jobCount(), before + 2);
    EXPECT_EQ(editor.lineCount, DOCUMENT.size());
}

TEST_F(PrinterTest, StoppedOrMissingDestinationShowsTheBannerAndPrintsNothing) {
    struct Case {
        const char* what;
        const char* command;
    } cases[] = {
        {"stopped", "cupsdisable capture"},
        {"refusing jobs", "cupsreject capture"},
        {"no default destination", "lpadmin -x capture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(lpadmin(c.command), 0);
        // Masking lets other status bits be set as well, but requires every bit of
        // PRINTER_IO_ERROR.
        EXPECT_EQ(printerStatus() & PRINTER_IO_ERROR, PRINTER_IO_ERROR);
        int before = jobCount();
        // The key is scripted before printing because the banner waits for one inside printLines.
        scriptKeys({ESC_KEY});
        printLines(1, 2);
        EXPECT_TRUE(errorBannerShown());
        EXPECT_EQ(jobCount(), before);
        // Without this, the error colour left in row 10 could satisfy the banner check in the next
        // case.
        resetScreen();
        // Back in service, the next print holds only its own line: nothing
        // of the refused print was queued or kept.
        ASSERT_EQ(admin("add '" + serverDir.string() + "' " + QUEUE), 0);
        fs::remove(capture());
        printLines(5, 1);
        EXPECT_EQ(capturedAfter("last\r\n"), "last\r\n");
    }
}

TEST_F(PrinterTest, JobThatCannotBeSentIsDroppedWhole) {
    // Bytes gathered for a job the scheduler never got must not turn up in
    // the next one.
    static const uint8_t stale[] = {'s', 't', 'a', 'l', 'e', '\r', '\n'};
    // printerWrite only gathers bytes; the failure appears at flushPrinter, once the server has
    // been switched to a socket nobody listens on.
    ASSERT_TRUE(printerWrite(stale, sizeof stale));
    useServer((serverDir / "nobody.sock").string());
    EXPECT_FALSE(flushPrinter());
    useServer(socket());
    printLines(1, 1);
    EXPECT_EQ(capturedAfter("line one\r\n"), "line one\r\n");
}

// Without any scheduler: these run everywhere.
class NoSchedulerTest : public EditorTest {
protected:
    void TearDown() override {
        EditorTest::TearDown();
        forgetServer();
    }
};

TEST_F(NoSchedulerTest, UnreachableSchedulerShowsTheBanner) {
    char pattern[] = "/tmp/quire-nocups-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The directory is newly made and empty, so no socket can exist at this path.
    useServer(std::string(pattern) + "/cups.sock");
    setDocument(DOCUMENT);
    EXPECT_EQ(printerStatus() & PRINTER_IO_ERROR, PRINTER_IO_ERROR);
    scriptKeys({ESC_KEY});
    printLines(1, 5);
    EXPECT_TRUE(errorBannerShown());
    EXPECT_TRUE(cursorVisible());
    fs::remove_all(pattern);
}

TEST_F(NoSchedulerTest, SchedulerThatNeverAnswersIsGivenUpOnSoon) {
    // A socket that takes connections and never says a word.
    char pattern[] = "/tmp/quire-mute-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string path = std::string(pattern) + "/cups.sock";
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nothing ever calls accept: the kernel completes connections into the backlog by itself, so
    // the client connects and then waits for an answer that never comes.
    ASSERT_EQ(listen(listener, 8), 0);
    useServer(path);

    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(printerStatus() & PRINTER_IO_ERROR, PRINTER_IO_ERROR);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_LT(seconds, 15.0) << "waited on a silent scheduler";
    close(listener);
    fs::remove_all(pattern);
}

}  // namespace
