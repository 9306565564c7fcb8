// A fresh directory of its own under /tmp for a test, a fuzz run or a
// benchmark, removed with everything in it when the record goes. Its name
// (/tmp/qs-XXXXXX) is short enough to show on a drive as it is, and tests
// that measure paths count on its length.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

class ScratchDirectory {
public:
    ScratchDirectory() {
        char pattern[] = "/tmp/qs-XXXXXX";
        if (mkdtemp(pattern)) path_ = pattern;
    }
    ~ScratchDirectory() {
        if (path_.empty()) return;
        // A test may have taken permissions away; give them back so that
        // everything can go.
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto e = fs::recursive_directory_iterator(path_, ignored); e != fs::recursive_directory_iterator();
             e.increment(ignored))
            if (e->is_directory(ignored) && !e->is_symlink(ignored))
                fs::permissions(e->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Empty when the directory could not be made.
    const std::filesystem::path& path() const { return path_; }
    std::string hostPath(const std::string& name) const { return (path_ / name).string(); }

    bool write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(hostPath(name), std::ios::binary);
        out << bytes;
        return out.good();
    }
    std::string read(const std::string& name) const {
        std::ifstream in(hostPath(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};

// The process's working directory is `directory` while the record lives.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& directory) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~WorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};
