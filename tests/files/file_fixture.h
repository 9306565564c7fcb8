// A started editor whose working directory (and so drive C:'s current
// directory) is a fresh temporary directory, with helpers to put files there,
// read them back and see the document.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/dos.h"
#include "editor/editor.h"
#include "files/files.h"
#include "store/line_store.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/editor_model.h"
#include "tests/support/scratch_directory.h"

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
        directory = scratch.path();
        ASSERT_FALSE(directory.empty()) << "no scratch directory";
        entered.emplace(directory);
        EditorTest::SetUp();
    }
    void TearDown() override {
        EditorTest::TearDown();
        // Back where the run started before the drives are reset, so that
        // drive C: no longer names the directory about to go.
        entered.reset();
        resetDosForTests();
    }

    std::string hostPath(const std::string& name) const { return scratch.hostPath(name); }

    void writeHostFile(const std::string& name, const std::string& bytes) const {
        ASSERT_TRUE(scratch.write(name, bytes)) << name;
    }
    std::string readHostFile(const std::string& name) const { return scratch.read(name); }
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

    ScratchDirectory scratch;
    std::optional<WorkingDirectory> entered;
    std::filesystem::path directory;  // scratch.path(), the working directory
};
