// Every program built on the test support (the tests, the fuzz targets,
// the benchmarks) keeps what the editor keeps of unsaved text (snapshots,
// recovery files) in a state directory of its own, never the user's: New,
// a load or Exit over a changed document writes a snapshot, and a fuzz run
// does that thousands of times. Memory-backed where the machine has it, and
// removed with everything in it when the program ends; a test that wants to
// look at it sets XDG_STATE_HOME itself.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

struct PrivateStateHome {
    char path[64] = {};
    PrivateStateHome() {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::snprintf(path, sizeof path, "%s/qstate-XXXXXX", base);
        if (!mkdtemp(path)) {
            path[0] = 0;
            std::fprintf(stderr, "no private state directory could be made: the tests would write to the user's\n");
            std::abort();
        }
        setenv("XDG_STATE_HOME", path, 1);
    }
    ~PrivateStateHome() {
        std::error_code ignored;
        if (path[0] != 0) std::filesystem::remove_all(path, ignored);
    }
};

PrivateStateHome privateStateHome;

}  // namespace
