// The POSIX host's places: the one drive, C:, which is the whole file
// system, current in the working directory; directories named by host
// paths; and the look at the command line's file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/dos.h"
#include "host/dos_host.h"

namespace dos_host {
namespace {

// Drives count from 0 for A:, so C: is 2.
constexpr int DRIVE_C = 2;

}  // namespace

Drive hostDriveAtStart(int drive) {
    Drive d;
    if (drive != DRIVE_C) return d;
    d.present = true;
    char buffer[PATH_MAX];
    // The root stays empty, which stands for "/". When getcwd fails, the current directory stays
    // empty too and the drive starts at its root.
    if (getcwd(buffer, sizeof buffer)) d.current = componentsOf(buffer);
    return d;
}

int hostDriveCurrentAtStart() { return DRIVE_C; }

bool placeOfHostDirectory(const char* hostDir, int& drive, std::vector<std::string>& components) {
    char real[PATH_MAX];
    // On failure the caller's drive and components keep their values.
    if (!realpath(hostDir, real)) return false;
    drive = DRIVE_C;
    components = componentsOf(real);
    return true;
}

std::string hostRootOf(const char* dir) {
    char real[PATH_MAX];
    // A path that cannot be resolved is used as given; "/srv/" becomes "/srv" and "/" becomes
    // empty.
    std::string root = realpath(dir, real) ? real : dir;
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}

bool mayList(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    // Opening proved only that the entries can be read; entering needs search permission, asked
    // here for the effective user, as open does.
    return faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace dos_host

bool splitHostName(const char* path, char directory[HOST_PATH_SIZE], char name[HOST_PATH_SIZE]) {
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    // "/a.txt" gives 1 to keep the root's slash, "/home/a.txt" gives 5 for "/home".
    size_t dirLength = slash == nullptr ? 0 : slash == path ? 1 : static_cast<size_t>(slash - path);
    // Checked before either buffer is written; >= leaves room for the closing null.
    if (dirLength >= HOST_PATH_SIZE || std::strlen(base) >= HOST_PATH_SIZE) return false;
    if (slash == nullptr) {
        std::strcpy(directory, ".");
    } else {
        std::memcpy(directory, path, dirLength);
        directory[dirLength] = 0;
    }
    std::strcpy(name, base);
    return true;
}

// The reason is set only for Unreadable and points to strerror's text, which a later strerror call
// may overwrite.
HostFileKind lookAtHostFile(const char* path, const char* directory, const char** reason) {
    *reason = nullptr;
    struct stat st {};
    if (stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return HostFileKind::Directory;
        if (!S_ISREG(st.st_mode)) return HostFileKind::Special;
        // Non-blocking: a file swapped for a FIFO meanwhile cannot hold us up.
        int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            *reason = std::strerror(errno);
            return HostFileKind::Unreadable;
        }
        close(fd);
        return HostFileKind::Readable;
    }
    // Saved first, since the stat of the directory may change errno.
    int why = errno;
    struct stat dirStat {};
    // ENOENT alone does not tell whether the file or its directory is absent.
    if (why == ENOENT || why == ENOTDIR) {
        if (stat(directory, &dirStat) != 0) return HostFileKind::NoDirectory;
        if (!S_ISDIR(dirStat.st_mode)) return HostFileKind::NotADirectory;
    }
    if (why != ENOENT) {
        *reason = std::strerror(why);
        return HostFileKind::Unreadable;
    }
    return HostFileKind::Missing;
}

// Null means listable; otherwise the text is strerror's, to be used before its next call.
const char* whyUnlistable(const char* directory) {
    return access(directory, R_OK | X_OK) == 0 ? nullptr : std::strerror(errno);
}
