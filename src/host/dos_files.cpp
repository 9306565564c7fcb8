// Files: reading, and saving that replaces its target only when complete.
//
// A created file is written to a temporary file beside its target and takes
// the target's place by rename() in commitFile(), so that a failed save leaves
// the old file whole. A target with other hard links, or one in a directory
// that refuses the new file its place, is written where it is instead, after
// a copy of its old bytes is safe on disk (writeInPlace). Writes are gathered
// into large pieces; a failure shows at the latest in commitFile().
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/printer.h"

namespace {

enum class FileKind {
    Reading,
    Replacing,  // written to `temp`, renamed over `target` on commit
    InPlace,    // kept in memory, written over `target` on commit
    Linked,     // kept in memory, written over `target` after a backup into `temp`
    Private,    // written to `temp`, given a name by publishFile()
};

struct HostFile {
    bool used = false;
    FileKind kind = FileKind::Reading;
    int fd = -1;
    std::string target;
    std::string temp;
    std::vector<uint8_t> pending;
    bool failed = false;
    bool committed = false;
    bool synced = false;  // a private file's bytes are on disk
    // Where a save in place keeps the target's old bytes (keepOldBytesIn):
    // `keepDirectory`/.quire-XXXXXX-`keepName`; empty: beside the target.
    std::string keepDirectory;
    std::string keepName;
};

inline constexpr size_t FLUSH_SIZE = 64 * 1024;
inline constexpr int MAX_LINK_HOPS = 40;

std::vector<HostFile> files;

HostFile* fileOf(FileHandle handle) { return dos_host::fileIn(files, handle); }

FileHandle addFile(HostFile file) { return dos_host::addFileTo(files, std::move(file)); }

bool writeAll(int fd, const uint8_t* bytes, size_t count, off_t offset, bool positioned) {
    while (count > 0) {
        ssize_t n = positioned ? pwrite(fd, bytes, count, offset) : write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool flushPending(HostFile& file) {
    if (!file.failed && !file.pending.empty())
        file.failed = !writeAll(file.fd, file.pending.data(), file.pending.size(), 0, false);
    file.pending.clear();
    return !file.failed;
}

std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Follows symbolic links from `path` to where they end, which need not exist
// yet: saving through a link writes the file it points to.
bool followLinks(std::string& path, bool& exists, struct stat& st) {
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        if (lstat(path.c_str(), &st) != 0) {
            exists = false;
            return errno == ENOENT;
        }
        exists = true;
        if (!S_ISLNK(st.st_mode)) return true;
        std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return false;
        std::string to(link.data(), static_cast<size_t>(n));
        while (to.size() > 1 && to.back() == '/') to.pop_back();
        path = to[0] == '/' ? to : parentOf(path) + "/" + to;
    }
    return false;
}

bool mayWrite(const std::string& path) { return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

// The bytes of a finished temporary file, for writing them elsewhere.
bool readBack(const std::string& path, std::vector<uint8_t>& out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done == out.size();
}

void syncDirectory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Gives the new file the target's permission bits, and its owner and group
// as far as the process may; a new target gets what a plain create would.
bool keepAttributes(int fd, const std::string& target) {
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Not ours to give away: the file stays the process's own.
        }
        return fchmod(fd, st.st_mode & 07777) == 0;
    }
    mode_t mask = umask(0);
    umask(mask);
    return fchmod(fd, 0666 & ~mask) == 0;
}

// Makes room on disk for `size` bytes of `fd` without changing its size or
// bytes, so that writing them in place cannot run out of space part way.
// True also where the file system cannot reserve: the caller's other
// safeguards then stand alone.
bool reserveSpace(int fd, off_t size) {
    if (size == 0) return true;
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return true;
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

// Writes `bytes` as the whole content of `fd` and flushes it to disk.
bool overwriteWhole(int fd, const std::vector<uint8_t>& bytes) {
    auto size = static_cast<off_t>(bytes.size());
    return writeAll(fd, bytes.data(), bytes.size(), 0, true) && ftruncate(fd, size) == 0 && fsync(fd) == 0;
}

int openTargetForWriting(const std::string& target, int access) {
    int fd = open(target.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// A temporary file made for the program's own use, locked for as long as
// it is open: a lock nobody holds says that whoever made it is gone.
int makeTemporary(std::string& path, size_t suffixLength) {
    int fd = mkostemps(path.data(), static_cast<int>(suffixLength), O_CLOEXEC);
    if (fd >= 0) (void)flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// Copies all of `from`, from its start, over `to` from its start.
bool copyWhole(int from, int to) {
    static uint8_t piece[FLUSH_SIZE];
    for (off_t at = 0;;) {
        ssize_t n = pread(from, piece, sizeof piece, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeAll(to, piece, static_cast<size_t>(n), at, true)) return false;
        at += n;
    }
}

// The copy of a target's old bytes that a save in place keeps until the
// new bytes are on disk.
struct OldBytes {
    int fd = -1;
    std::string path;
    bool beside = false;  // in the target's own directory
};

// A copy of old bytes in the place keepOldBytesIn() named carries this
// after its name until it is whole on disk: the list of kept copies does
// not know such a name, so that a save killed while copying (its file not
// yet touched) leaves no half copy that --recover would offer as the file.
constexpr char PART_MARK[] = "~";

bool isLeftPartialCopy(const char* name) {
    size_t length = std::strlen(name);
    return isOwnTemporaryName(name) && length > TEMPORARY_PREFIX_LENGTH && name[length - 1] == PART_MARK[0];
}
bool isLeftSaveTemporary(const char* name) { return isOwnTemporaryName(name) && name[TEMPORARY_PREFIX_LENGTH] == 0; }

// What processes killed part way left in `dir`: temporaries whose names
// `left` accepts and whose lock nobody holds. Other users' are left alone.
void removeLeftTemporaries(const std::string& dir, bool (*left)(const char* name)) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        if (!left(e->d_name)) continue;
        int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0)
            (void)unlinkat(dirfd(d), e->d_name, 0);
        close(fd);
    }
    closedir(d);
}

// The directories this run's saves have cleared of what killed saves left,
// by device and inode. A leftover is nobody's text (its save never
// finished, and the file it was for still holds what it held), so it need
// go only once a run: a directory of many thousand entries is then not read
// again at every save into it.
std::set<std::pair<dev_t, ino_t>> clearedDirectories;

void clearLeftSavesOnce(const std::string& dir) {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !clearedDirectories.insert({st.st_dev, st.st_ino}).second) return;
    removeLeftTemporaries(dir, isLeftSaveTemporary);
}

// Copies the target whole into `copy` and flushes it; a copy that `copy.path`
// names with PART_MARK then takes its name without it, on disk too.
bool fillOldBytes(OldBytes& copy, int target) {
    bool whole = copyWhole(target, copy.fd) && fsync(copy.fd) == 0;
    const size_t mark = sizeof PART_MARK - 1;
    if (whole && !copy.beside) {
        std::string named = copy.path.substr(0, copy.path.size() - mark);
        whole = renameat2(AT_FDCWD, copy.path.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0;
        // File systems that cannot rename without replacing can still link.
        if (!whole && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) &&
            link(copy.path.c_str(), named.c_str()) == 0) {
            (void)unlink(copy.path.c_str());
            whole = true;
        }
        if (whole) copy.path = named;
    }
    if (whole) syncDirectory(parentOf(copy.path));
    if (!whole) {
        close(copy.fd);
        unlink(copy.path.c_str());
        copy = OldBytes{};
    }
    return whole;
}

// The target's old bytes, whole, on disk and under a name that is on disk
// too: in the place keepOldBytesIn() named, where the list of kept copies
// shows them; else beside the target, where its directory takes a new
// file. False when neither could take them: nothing may be written then.
bool keepOldBytes(const HostFile& file, int target, OldBytes& copy) {
    if (!file.keepDirectory.empty() && dos_host::makeDirectories(file.keepDirectory)) {
        removeLeftTemporaries(file.keepDirectory, isLeftPartialCopy);
        copy.path = file.keepDirectory + "/.quire-XXXXXX-" + file.keepName + PART_MARK;
        copy.fd = makeTemporary(copy.path, file.keepName.size() + sizeof PART_MARK);
        if (copy.fd >= 0 && fillOldBytes(copy, target)) return true;
    }
    copy.path = parentOf(file.target) + "/.quire-XXXXXX";
    copy.fd = makeTemporary(copy.path, 0);
    copy.beside = true;
    return copy.fd >= 0 && fillOldBytes(copy, target);
}

// The old bytes back over the target, and its old length.
bool putBack(const OldBytes& copy, int target) {
    struct stat st {};
    return fstat(copy.fd, &st) == 0 && copyWhole(copy.fd, target) && ftruncate(target, st.st_size) == 0 &&
           fsync(target) == 0;
}

// Writes the new bytes over the target where it is: a hard-linked target,
// whose every name must see them, or one in a directory that refuses the
// new file its place. Its old bytes are kept first (keepOldBytes), room for
// the new ones is reserved so that a full disk or size limit fails before
// anything changes, and should writing fail after all the old bytes go
// back; should even that fail, a copy beside the target takes its name, so
// that the name still holds what it held, and a copy in the state directory
// stays there for the list of kept copies. The copy goes once the target is
// whole on disk.
bool writeInPlace(HostFile& file) {
    if (file.failed) return false;
    int fd = openTargetForWriting(file.target, O_RDWR);
    OldBytes copy;
    bool kept = fd >= 0 && keepOldBytes(file, fd, copy);
    bool written = kept && reserveSpace(fd, static_cast<off_t>(file.pending.size()));
    bool touched = written;
    written = written && overwriteWhole(fd, file.pending);
    file.pending.clear();
    bool whole = written || !touched || putBack(copy, fd);
    if (fd >= 0) whole = close(fd) == 0 && whole;
    if (kept) {
        close(copy.fd);
        if (whole) {
            unlink(copy.path.c_str());
        } else if (copy.beside && rename(copy.path.c_str(), file.target.c_str()) == 0) {
            syncDirectory(parentOf(file.target));
        }
    }
    return written && whole;
}

bool commitReplacement(HostFile& file) {
    bool ok = flushPending(file) && keepAttributes(file.fd, file.target) && fsync(file.fd) == 0;
    ok = close(file.fd) == 0 && ok;
    file.fd = -1;
    bool renamed = ok && rename(file.temp.c_str(), file.target.c_str()) == 0;
    // A sticky directory lets us make files but not replace another user's.
    if (ok && !renamed && (errno == EPERM || errno == EACCES) && mayWrite(file.target))
        ok = readBack(file.temp, file.pending) && writeInPlace(file);
    else
        ok = renamed;
    if (!renamed) unlink(file.temp.c_str());
    file.temp.clear();
    if (renamed) syncDirectory(parentOf(file.target));
    return ok;
}

}  // namespace

FileHandle openHostFile(const char* hostPath) {
    // Non-blocking for good: a regular file ignores it, but some (such as
    // /proc/kmsg) would otherwise hold the editor up for ever on a read.
    int fd = open(hostPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return NO_FILE;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return NO_FILE;
    }
    HostFile file;
    file.kind = FileKind::Reading;
    file.fd = fd;
    return addFile(std::move(file));
}

FileHandle createHostFile(const char* hostPath) {
    std::string target = hostPath;
    if (target.empty() || target[0] != '/') return NO_FILE;
    bool exists = false;
    struct stat st {};
    if (!followLinks(target, exists, st)) return NO_FILE;
    if (exists && (!S_ISREG(st.st_mode) || !mayWrite(target)))
        return NO_FILE;
    std::string temp = parentOf(target) + "/.quire-XXXXXX";
    int fd = makeTemporary(temp, 0);
    if (fd < 0 && !exists) return NO_FILE;
    HostFile file;
    if (fd < 0) file.kind = FileKind::InPlace;
    else file.kind = exists && st.st_nlink > 1 ? FileKind::Linked : FileKind::Replacing;
    file.fd = fd;
    file.target = target;
    if (fd >= 0) file.temp = temp;
    return addFile(std::move(file));
}

FileHandle createPrivateFile(const char* directory, const char* forName) {
    std::string suffix = forName && *forName ? std::string("-") + forName : std::string();
    if (suffix.size() > PRIVATE_NAME_MAX + 1) return NO_FILE;
    std::string temp = std::string(directory) + "/.quire-XXXXXX" + suffix;
    // mkostemps makes the file 0600 whatever the umask.
    int fd = makeTemporary(temp, suffix.size());
    if (fd < 0) return NO_FILE;
    HostFile file;
    file.kind = FileKind::Private;
    file.fd = fd;
    file.temp = temp;
    return addFile(std::move(file));
}

PublishResult publishFile(FileHandle handle, const char* path, bool replace) {
    HostFile* file = fileOf(handle);
    if (!file || file->kind != FileKind::Private || file->committed || file->failed) return PublishResult::Failed;
    if (!file->synced) {
        file->synced = flushPending(*file) && fsync(file->fd) == 0;
        file->failed = !file->synced;
        if (file->failed) return PublishResult::Failed;
    }
    int named = replace ? rename(file->temp.c_str(), path)
                        : renameat2(AT_FDCWD, file->temp.c_str(), AT_FDCWD, path, RENAME_NOREPLACE);
    // File systems that cannot rename without replacing can still link:
    // link() never replaces either.
    bool linked = false;
    if (named != 0 && !replace && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        named = link(file->temp.c_str(), path);
        linked = named == 0;
    }
    if (named != 0) return errno == EEXIST ? PublishResult::NameTaken : PublishResult::Failed;
    if (linked) unlink(file->temp.c_str());
    file->temp.clear();
    file->committed = true;
    syncDirectory(parentOf(path));
    return PublishResult::Published;
}

bool removeHostFile(const char* path) { return unlink(path) == 0; }

int readFile(FileHandle handle, uint8_t* buffer, int count) {
    HostFile* file = fileOf(handle);
    if (!file || file->kind != FileKind::Reading || count < 0) return -1;
    int total = 0;
    while (total < count) {
        ssize_t n = read(file->fd, buffer + total, static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return total > 0 ? total : -1;
        if (n == 0) break;
        total += static_cast<int>(n);
    }
    return total;
}

int64_t fileSize(FileHandle handle) {
    HostFile* file = fileOf(handle);
    struct stat st {};
    if (!file || file->kind != FileKind::Reading || fstat(file->fd, &st) != 0) return -1;
    return st.st_size;
}

bool rewindFile(FileHandle handle) {
    HostFile* file = fileOf(handle);
    return file && file->kind == FileKind::Reading && lseek(file->fd, 0, SEEK_SET) == 0;
}

bool writeFile(FileHandle handle, const uint8_t* bytes, int count) {
    if (handle == PRINTER_HANDLE) return printerWrite(bytes, count);
    HostFile* file = fileOf(handle);
    if (!file || file->kind == FileKind::Reading || file->committed || file->failed || count < 0) return false;
    bool inMemory = file->kind == FileKind::InPlace || file->kind == FileKind::Linked;
    // A large write goes out as it comes, without a copy.
    if (!inMemory && file->pending.empty() && static_cast<size_t>(count) >= FLUSH_SIZE) {
        file->failed = !writeAll(file->fd, bytes, static_cast<size_t>(count), 0, false);
        return !file->failed;
    }
    file->pending.insert(file->pending.end(), bytes, bytes + count);
    if (!inMemory && file->pending.size() >= FLUSH_SIZE) return flushPending(*file);
    return true;
}

bool commitFile(FileHandle handle) {
    HostFile* file = fileOf(handle);
    if (!file || file->kind == FileKind::Reading || file->committed || file->failed) return false;
    bool ok = false;
    switch (file->kind) {
        case FileKind::Replacing: ok = commitReplacement(*file); break;
        case FileKind::InPlace: ok = writeInPlace(*file); break;
        case FileKind::Linked:
            // The file beside served to show that the directory takes one.
            close(file->fd);
            file->fd = -1;
            unlink(file->temp.c_str());
            file->temp.clear();
            ok = writeInPlace(*file);
            break;
        case FileKind::Private:  // named only by publishFile()
        case FileKind::Reading: break;
    }
    file->committed = ok;
    file->failed = !ok;
    if (ok) clearLeftSavesOnce(parentOf(file->target));
    return ok;
}

void closeFile(FileHandle handle) {
    HostFile* file = fileOf(handle);
    if (!file) return;
    if (file->fd >= 0) close(file->fd);
    if (!file->temp.empty()) unlink(file->temp.c_str());
    *file = HostFile{};
}

void keepOldBytesIn(FileHandle handle, const char* directory, const char* name) {
    HostFile* file = fileOf(handle);
    if (!file || std::strlen(name) + sizeof PART_MARK - 1 > PRIVATE_NAME_MAX) return;
    file->keepDirectory = directory;
    file->keepName = name;
}

void dos_host::forgetClearedDirectories() { clearedDirectories.clear(); }
