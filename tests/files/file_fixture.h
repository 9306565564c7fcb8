// A started editor whose working directory (and so drive C:'s current
// directory) is a fresh temporary directory, with helpers to put files there,
// read them back and see the document.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/dos.h"
#include "editor/editor.h"
#include "files/files.h"
#include "store/line_store.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/editor_model.h"

// A PathText holding `name` exactly, its length the name's.
inline PathText pathOf(const std::string& name) {
    PathText p{};
    p.length = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), p.text);
    return p;
}

class FileTest : public EditorTest {
protected:
    void SetUp() override {
        previousDirectory = std::filesystem::current_path();
        // Short enough to keep its own name on the drive (no alias).
        char pattern[] = "/tmp/qf-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        std::filesystem::current_path(directory);
        EditorTest::SetUp();
    }
    void TearDown() override {
        EditorTest::TearDown();
        std::filesystem::current_path(previousDirectory);
        resetDosForTests();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    std::string hostPath(const std::string& name) const { return (directory / name).string(); }

    void writeHostFile(const std::string& name, const std::string& bytes) const {
        std::ofstream out(hostPath(name), std::ios::binary);
        out << bytes;
        ASSERT_TRUE(out.good());
    }
    std::string readHostFile(const std::string& name) const {
        std::ifstream in(hostPath(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Names in the directory, to see that nothing was left behind.
    std::vector<std::string> directoryEntries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(directory)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Opens `name` in the current directory and reads it into the document.
    bool loadFile(const std::string& name) {
        FileHandle handle = openFile(name.c_str());
        EXPECT_NE(handle, NO_FILE) << name;
        if (handle == NO_FILE) return false;
        bool loaded = readDocument(handle);
        closeFile(handle);
        return loaded;
    }

    static void expectStoreIntact() {
        EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
    }

    // The ERROR banner was painted (row 10 in its attribute) and waited for
    // the one key scripted for it.
    static bool errorBannerShown() {
        return screen.cells[10][0].attr == ATTR_ERROR && screen.cells[10][79].attr == ATTR_ERROR &&
               scriptRemaining() == 0;
    }

    std::filesystem::path previousDirectory;
    std::filesystem::path directory;
};
