// Tests that print against a CUPS scheduler of their own: one per test suite,
// started by tests/support/cups_server.sh in a temporary directory, with a
// raw default queue whose backend captures each job's bytes into a file.
// Without cupsd installed the suite is skipped and says why.
#pragma once

#include <cups/cups.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/editor_fixture.h"
#include "tests/support/scratch_directory.h"

// Points libcups, and the commands the tests run, at `server` (a socket).
inline void useServer(const std::string& server) {
    setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(server.c_str());
}
inline void forgetServer() {
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

class PrivateCupsTest : public EditorTest {
protected:
    using path = std::filesystem::path;

    static void SetUpTestSuite() {
        unsetenv("LPDEST");
        unsetenv("PRINTER");
        skipReason.clear();
        startFailure.clear();
        scratch.emplace();
        if (scratch->path().empty()) {
            startFailure = "no temporary directory";
            return;
        }
        serverDir = scratch->path();
        int status = serverScript("start '" + serverDir.string() + "'");
        if (status == 77)
            skipReason = "cupsd is not installed; printing against a real scheduler is not tested";
        else if (status != 0)
            startFailure = "the test's CUPS scheduler did not start (status " + std::to_string(status) + ")";
    }
    static void TearDownTestSuite() {
        if (!serverDir.empty()) {
            serverScript("stop '" + serverDir.string() + "'");
            serverDir.clear();
        }
        scratch.reset();
        forgetServer();
    }

    // Every test starts with the capture queue as the default destination
    // and nothing captured yet.
    void SetUp() override {
        if (!skipReason.empty()) GTEST_SKIP() << skipReason;
        ASSERT_TRUE(startFailure.empty()) << startFailure;
        EditorTest::SetUp();
        useServer(socket());
        std::filesystem::remove(capture());
        ASSERT_EQ(addQueue(), 0);
    }
    void TearDown() override {
        EditorTest::TearDown();
        forgetServer();
    }

    static constexpr const char* QUEUE = "capture";

    static std::string socket() { return (serverDir / "cups.sock").string(); }
    static path capture() { return serverDir / "out" / QUEUE; }
    static int addQueue() { return serverScript("add '" + serverDir.string() + "' " + QUEUE); }
    // An administration command (lpadmin, cupsdisable, ...) against our
    // scheduler; its exit status.
    static int lpadmin(const std::string& command) {
        return shell("CUPS_SERVER='" + socket() + "' " + command + " >/dev/null 2>&1");
    }

    // What the queue has captured once it holds at least `expected.size()`
    // bytes (jobs take a moment to pass the scheduler), or whatever came
    // within the deadline.
    static std::string capturedAfter(const std::string& expected) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string got;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(capture(), std::ios::binary);
            got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (got.size() >= expected.size()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return got;
    }

    static inline std::optional<ScratchDirectory> scratch;
    static inline path serverDir;

private:
    static int shell(const std::string& command) {
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static path sourceRoot() {
        if (const char* dir = std::getenv("QUIRE_SOURCE_DIR")) return dir;
        return path(__FILE__).parent_path().parent_path().parent_path();
    }
    static int serverScript(const std::string& arguments) {
        return shell("bash '" + (sourceRoot() / "tests/support/cups_server.sh").string() + "' " + arguments +
                     " >/dev/null");
    }

    static inline std::string skipReason;
    static inline std::string startFailure;
};
