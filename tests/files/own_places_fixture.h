// A FileTest whose state directory and temporary directory are private
// directories of the scratch directory, so that recovery files and
// snapshots never reach the real home or /tmp.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tests/files/file_fixture.h"

class OwnPlacesTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        for (const char* name : {"XDG_STATE_HOME", "TMPDIR", "HOME"}) {
            const char* value = std::getenv(name);
            saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        stateHome = directory / "state-home";
        temporary = directory / "tmp";
        std::filesystem::create_directory(temporary);
        setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
        setenv("TMPDIR", temporary.c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        FileTest::TearDown();
    }

    std::filesystem::path stateDirectoryPath() const { return stateHome / "quire"; }

    // The current file is `name` in host directory `hostDir`: fileName and
    // pathText naming it.
    static void currentFileIs(const std::filesystem::path& hostDir, const char* name) {
        std::string dosPath = "C:" + hostDir.string() + "/" + name;
        std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
        pathText = pathOf(dosPath);
        std::memset(fileName.name, 0, sizeof fileName.name);
        std::memcpy(fileName.name, name, std::strlen(name));
    }

    // How the state directory names what it keeps of the document at
    // host path `document`: the path with every byte but letters, digits,
    // '.', '-' and '_' as %XX.
    static std::string escapedPath(const std::string& document) {
        std::string out;
        for (unsigned char c : document) {
            if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
                out += static_cast<char>(c);
            } else {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                out += hex;
            }
        }
        return out;
    }

    static mode_t modeOf(const std::filesystem::path& p) {
        struct stat st {};
        return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // Every entry below `dir`, with its path relative to the scratch
    // directory, to see what a write left where.
    std::vector<std::string> entriesBelow(const std::filesystem::path& dir) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (!e.is_directory()) names.push_back(std::filesystem::relative(e.path(), directory).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path stateHome;
    std::filesystem::path temporary;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
