// A file system of a few pages mounted over a test's directory, so that a
// save can run out of space for real; or a ramfs, which cannot reserve room
// for a file ahead of writing it. Only root may mount; where the mount
// is refused, mounted() is false and the test says so and skips. The mount
// lives in a mount namespace of the test process's own where one can be
// made, so that a test that dies leaves nothing mounted behind.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` (whole pages) over the empty directory `dir`.
    bool mount(const std::string& dir, size_t bytes) { return mountAs(dir, "tmpfs", "size=" + std::to_string(bytes)); }
    // Mounts a ramfs, of no fixed size, over `dir`.
    bool mountRamfs(const std::string& dir) { return mountAs(dir, "ramfs", ""); }

    bool mountAs(const std::string& dir, const char* type, const std::string& sizeOption) {
        static const bool privateMounts =
            unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        (void)privateMounts;
        std::string options = sizeOption.empty() ? "mode=0777" : sizeOption + ",mode=0777";
        if (::mount("quire-test", dir.c_str(), type, 0, options.c_str()) != 0) return false;
        where = dir;
        return true;
    }
    bool mounted() const { return !where.empty(); }

    // Writes a filler file until the disk is full, then gives back `spare`
    // bytes (rounded to pages), so that no more than that is free.
    bool fill(size_t spare = 0) {
        int fd = open((where + "/.filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        std::vector<char> page(4096, 'f');
        off_t size = 0;
        for (;;) {
            ssize_t n = write(fd, page.data(), page.size());
            if (n <= 0) break;
            size += n;
        }
        bool full = errno == ENOSPC;
        off_t keep = size > static_cast<off_t>(spare) ? size - static_cast<off_t>(spare) : 0;
        keep -= keep % 4096;
        bool ok = full && ftruncate(fd, keep) == 0;
        return close(fd) == 0 && ok;
    }
    // Frees the space the filler took.
    void drain() { unlink((where + "/.filler").c_str()); }

    void unmount() {
        if (mounted()) umount2(where.c_str(), MNT_DETACH);
        where.clear();
    }
    ~SmallDisk() { unmount(); }
    SmallDisk() = default;
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

private:
    std::string where;
};
