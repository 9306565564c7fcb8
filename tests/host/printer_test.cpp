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

#include "host/dos.h"
#include "host/printer.h"
#include "files/files.h"
#include "tests/support/cups_fixture.h"
#include "tests/support/editor_model.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

bool errorBannerShown() { return screen.cells[10][0].attr == ATTR_ERROR && scriptRemaining() == 0; }

const std::vector<std::string> DOCUMENT = {
    "line one", "line two", std::string("tab\t\x01\xB0\xDB", 7), std::string("c\xE0\xFF\x0C" "end", 7), "last",
};

class PrinterTest : public PrivateCupsTest {
protected:
    void SetUp() override {
        PrivateCupsTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) (void)setDocument(DOCUMENT);
    }

    static int jobCount() {
        cups_job_t* jobs = nullptr;
        int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        cupsFreeJobs(n, jobs);
        return n;
    }
};

TEST_F(PrinterTest, EachPrintIsOneJobOfUtf8TextWithLineEndsKept) {
    int before = jobCount();
    printLines(3, 2);
    // Control codes other than line ends, tab and form feed print as the
    // glyphs the screen shows; high bytes as their code page 437 glyphs.
    std::string first = "tab\t☺░█\r\ncα\u00A0\fend\r\n";
    EXPECT_EQ(capturedAfter(first), first);
    EXPECT_EQ(jobCount(), before + 1);

    printLines(5, 1);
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
        EXPECT_EQ(printerStatus() & PRINTER_IO_ERROR, PRINTER_IO_ERROR);
        int before = jobCount();
        scriptKeys({ESC_KEY});
        printLines(1, 2);
        EXPECT_TRUE(errorBannerShown());
        EXPECT_EQ(jobCount(), before);
        resetScreen();
        // Back in service, the next print holds only its own line: nothing
        // of the refused print was queued or kept.
        ASSERT_EQ(addQueue(), 0);
        fs::remove(capture());
        printLines(5, 1);
        EXPECT_EQ(capturedAfter("last\r\n"), "last\r\n");
    }
}

TEST_F(PrinterTest, JobThatCannotBeSentIsDroppedWhole) {
    // Bytes gathered for a job the scheduler never got must not turn up in
    // the next one.
    static const uint8_t stale[] = {'s', 't', 'a', 'l', 'e', '\r', '\n'};
    ASSERT_TRUE(printerWrite(stale, sizeof stale));
    useServer((serverDir / "nobody.sock").string());
    EXPECT_FALSE(flushPrinter());
    useServer(socket());
    printLines(1, 1);
    EXPECT_EQ(capturedAfter("line one\r\n"), "line one\r\n");
}

// The status said ready; by the time the lines are written and sent the
// printer has gone: the job fails as a whole, nothing of it is queued, and
// the next print, once the printer is back, holds only its own lines.
TEST_F(PrinterTest, PrinterThatGoesAwayBetweenStatusAndWriteFailsTheJob) {
    struct Case {
        const char* what;
        void (*goAway)();
        bool jobsKept;  // a deleted queue takes its old jobs along
    } cases[] = {
        {"queue stopped", [] { EXPECT_EQ(lpadmin("cupsdisable capture"), 0); }, true},
        {"queue deleted", [] { EXPECT_EQ(lpadmin("lpadmin -x capture"), 0); }, false},
        {"scheduler gone", [] { useServer((serverDir / "gone.sock").string()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(printerStatus() & PRINTER_IO_ERROR, 0);
        int before = jobCount();
        c.goAway();
        static const uint8_t line[] = {'g', 'o', 'n', 'e', '\r', '\n'};
        EXPECT_TRUE(writeFile(PRINTER_HANDLE, line, sizeof line));
        EXPECT_FALSE(flushPrinter());
        useServer(socket());
        if (c.jobsKept) {
            EXPECT_EQ(jobCount(), before);
        }
        EXPECT_FALSE(fs::exists(capture()));

        ASSERT_EQ(addQueue(), 0);
        printLines(5, 1);
        EXPECT_EQ(capturedAfter("last\r\n"), "last\r\n");
        EXPECT_EQ(documentLines(), DOCUMENT);
        fs::remove(capture());
    }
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
    ScratchDirectory nowhere;
    ASSERT_FALSE(nowhere.path().empty());
    useServer(nowhere.hostPath("cups.sock"));
    (void)setDocument(DOCUMENT);
    EXPECT_EQ(printerStatus() & PRINTER_IO_ERROR, PRINTER_IO_ERROR);
    scriptKeys({ESC_KEY});
    printLines(1, 5);
    EXPECT_TRUE(errorBannerShown());
    EXPECT_TRUE(cursorVisible());
}

TEST_F(NoSchedulerTest, SchedulerThatNeverAnswersIsGivenUpOnSoon) {
    // A socket that takes connections and never says a word.
    ScratchDirectory mute;
    ASSERT_FALSE(mute.path().empty());
    std::string path = mute.hostPath("cups.sock");
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    useServer(path);

    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(printerStatus() & PRINTER_IO_ERROR, PRINTER_IO_ERROR);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_LT(seconds, 15.0) << "waited on a silent scheduler";
    close(listener);
}

}  // namespace
