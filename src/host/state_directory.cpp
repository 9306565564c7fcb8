// Where the program keeps files of its own: the state directory of the XDG
// base directory convention, and the temporary directories.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "host/dos.h"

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

// Makes every missing directory of the absolute `path`, each 0700 as the
// convention asks of the directories it names.
bool makeDirectories(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        std::string prefix = path.substr(0, at);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool copyOut(const std::string& path, char out[HOST_PATH_SIZE]) {
    if (path.size() >= HOST_PATH_SIZE) return false;
    path.copy(out, path.size());
    out[path.size()] = 0;
    return true;
}

}  // namespace

bool stateDirectory(char out[HOST_PATH_SIZE]) {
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
    std::string dir = base + "/quire";
    if (!makeDirectories(dir)) return false;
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
