// Where the program keeps files of its own: the state directory of the XDG
// base directory convention, and the temporary directories.
#include <dirent.h>
#include <stdio.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "host/bounded_text.h"
#include "host/dos.h"
#include "host/dos_host.h"

namespace {

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The user's home: $HOME, else the password database's entry.
bool homeDirectory(std::string& out) {
    const char* home = std::getenv("HOME");
    if (!absolute(home)) {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!absolute(home)) return false;
    out = home;
    return true;
}


bool copyOut(const std::string& path, char out[HOST_PATH_SIZE]) {
    if (path.size() >= HOST_PATH_SIZE) return false;
    path.copy(out, path.size());
    out[path.size()] = 0;
    return true;
}


bool stateDirectoryName(std::string& dir) {
    std::string base;
    const char* state = std::getenv("XDG_STATE_HOME");
    // The convention has relative paths in these variables ignored.
    if (absolute(state)) {
        base = state;
    } else {
        if (!homeDirectory(base)) return false;
        base += "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    dir = base + "/quire";
    return true;
}

// ---- For a signal handler: nothing below allocates or locks ----

size_t textLength(const char* s) {
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

// Whether a missing directory may be made in one that `owner` owns: one
// made in another user's (root's quire in a home, under sudo -E) would
// belong to the wrong user there and shut that user out of their own
// state directory. Async-signal-safe.
bool mayMakeIn(uid_t owner) { return owner == geteuid() || owner == 0; }

// mkdir -p, each new directory 0700, in directories of the user's or
// root's only (mayMakeIn).
bool makeDirectoriesFromSignal(const char* directory) {
    char path[HOST_PATH_SIZE];
    size_t length = textLength(directory);
    if (length == 0 || length >= sizeof path) return false;
    uid_t parentOwner = 0;  // the root directory's
    for (size_t i = 0; i <= length; ++i) {
        path[i] = directory[i];
        if ((directory[i] == '/' && i > 0) || directory[i] == 0) {
            path[i] = 0;
            struct stat st {};
            if (stat(path, &st) == 0) {
                parentOwner = st.st_uid;
            } else {
                if (errno != ENOENT || !mayMakeIn(parentOwner)) return false;
                if (mkdir(path, 0700) != 0 && errno != EEXIST) return false;
                parentOwner = geteuid();
            }
            path[i] = directory[i];
        }
    }
    return true;
}

bool ownDirectory(const char* directory) {
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ours = fstat(fd, &st) == 0 && st.st_uid == geteuid();
    close(fd);
    return ours;
}

void syncDirectoryOf(const char* path) {
    char directory[HOST_PATH_SIZE];
    size_t length = textLength(path), slash = 0;
    if (length >= sizeof directory) return;
    for (size_t i = 0; i < length; ++i)
        if (path[i] == '/') slash = i;
    for (size_t i = 0; i < slash; ++i) directory[i] = path[i];
    directory[slash == 0 ? 1 : slash] = 0;
    if (slash == 0) directory[0] = '/';
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool dos_host::makeDirectories(const std::string& path) {
    return makeDirectoriesFromSignal(path.c_str()) && ownDirectory(path.c_str());
}

bool stateDirectoryName(char out[HOST_PATH_SIZE]) {
    std::string dir;
    return stateDirectoryName(dir) && copyOut(dir, out);
}

bool createFileFromSignal(SignalSafeFile& file, const char* directory, const char* forName) {
    file = SignalSafeFile{};
    if (!makeDirectoriesFromSignal(directory) || !ownDirectory(directory)) return false;
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned long seed = static_cast<unsigned long>(getpid()) * 2654435761UL;
    for (int attempt = 0; attempt < 64; ++attempt) {
        char letters[7];
        unsigned long v = seed + static_cast<unsigned long>(attempt) * 40503UL;
        for (int i = 0; i < 6; ++i) {
            letters[i] = LETTERS[v % (sizeof LETTERS - 1)];
            v /= sizeof LETTERS - 1;
        }
        letters[6] = 0;
        size_t length = 0;
        if (!appendText(file.temp, sizeof file.temp, length, directory) ||
            !appendText(file.temp, sizeof file.temp, length, "/.quire-") ||
            !appendText(file.temp, sizeof file.temp, length, letters) ||
            !appendText(file.temp, sizeof file.temp, length, "-") ||
            !appendText(file.temp, sizeof file.temp, length, forName))
            break;
        file.handle = open(file.temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.handle >= 0) return true;
        if (errno != EEXIST) break;
    }
    file.temp[0] = 0;
    return false;
}

bool writeFromSignal(SignalSafeFile& file, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(static_cast<int>(file.handle), bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

PublishResult publishFromSignal(SignalSafeFile& file, const char* path) {
    if (file.handle < 0 || file.temp[0] == 0 || fsync(static_cast<int>(file.handle)) != 0) return PublishResult::Failed;
    int named = renameat2(AT_FDCWD, file.temp, AT_FDCWD, path, RENAME_NOREPLACE);
    bool linked = false;
    // File systems that cannot rename without replacing can still link.
    if (named != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        named = link(file.temp, path);
        linked = named == 0;
    }
    if (named != 0) return errno == EEXIST ? PublishResult::NameTaken : PublishResult::Failed;
    if (linked) unlink(file.temp);
    file.temp[0] = 0;
    syncDirectoryOf(path);
    return PublishResult::Published;
}

void closeFromSignal(SignalSafeFile& file) {
    if (file.handle >= 0) close(static_cast<int>(file.handle));
    if (file.temp[0] != 0) unlink(file.temp);
    file = SignalSafeFile{};
}

bool stateDirectory(char out[HOST_PATH_SIZE]) {
    std::string dir;
    if (!stateDirectoryName(dir) || !dos_host::makeDirectories(dir)) return false;
    // Documents may be private: a directory that others could read or
    // enter is closed first, and one that is not the user's is not used.
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || st.st_uid != geteuid()) return false;
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return false;
    return copyOut(dir, out);
}

void temporaryDirectory(char out[HOST_PATH_SIZE]) {
    const char* tmpdir = std::getenv("TMPDIR");
    if (!absolute(tmpdir) || !copyOut(tmpdir, out)) copyOut("/tmp", out);
}

bool hostFileModified(const char* path, int64_t& modified) {
    struct stat st {};
    if (stat(path, &st) != 0) return false;
    modified = static_cast<int64_t>(st.st_mtime);
    return true;
}

bool listHostFiles(const char* directory, void (*each)(const char* name, int64_t modified, void* context),
                   void* context) {
    DIR* dir = opendir(directory);
    if (!dir) return false;
    while (const dirent* entry = readdir(dir)) {
        struct stat st {};
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        each(entry->d_name, static_cast<int64_t>(st.st_mtime), context);
    }
    closedir(dir);
    return true;
}

void processMark(char out[PROCESS_MARK_SIZE]) {
    static const long long started = static_cast<long long>(std::time(nullptr));
    std::snprintf(out, PROCESS_MARK_SIZE, "%ld-%lld", static_cast<long>(getpid()), started);
}

namespace {

// When the process `id` started, in seconds since 1970, from /proc; false
// where it cannot be read.
bool processStarted(unsigned long id, int64_t& started) {
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%lu/stat", id);
    FILE* stat = std::fopen(path, "re");
    if (!stat) return false;
    char line[1024];
    bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // After the name, which may hold anything, in parentheses: the state
    // is the third field and the start (clock ticks after boot) the 22nd.
    const char* field = read ? std::strrchr(line, ')') : nullptr;
    if (!field) return false;
    for (int n = 2; n < 22 && field; ++n) field = std::strchr(field + 1, ' ');
    if (!field) return false;
    const unsigned long long ticks = std::strtoull(field + 1, nullptr, 10);
    FILE* system = std::fopen("/proc/stat", "re");
    if (!system) return false;
    long long boot = -1;
    while (std::fgets(line, sizeof line, system))
        if (std::sscanf(line, "btime %lld", &boot) == 1) break;
    std::fclose(system);
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (boot < 0 || perSecond <= 0) return false;
    started = boot + static_cast<int64_t>(ticks / static_cast<unsigned long long>(perSecond));
    return true;
}

}  // namespace

bool processMayBeRunning(unsigned long id, int64_t markedAt) {
    if (id == 0 || id > static_cast<unsigned long>(INT32_MAX)) return false;
    if (kill(static_cast<pid_t>(id), 0) != 0 && errno != EPERM) return false;
    // A second's leeway: the start is counted in whole seconds after a boot
    // time that is itself rounded.
    int64_t started = 0;
    return !processStarted(id, started) || started <= markedAt + 1;
}
