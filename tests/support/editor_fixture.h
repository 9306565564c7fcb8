// A fresh editor for each test: clean screen, line store, host services and
// key script, then the start-up sequence.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "host/dos.h"
#include "editor/editor.h"
#include "store/line_store.h"
#include "tests/support/key_script.h"

// Failures show every field of a state compared with ==.
inline void PrintTo(const EditorState& s, std::ostream* out) {
    *out << "{line " << s.lineNumber << " of " << s.lineCount << ", column " << s.column << ", window row "
         << unsigned{s.windowRow} << ", screen column " << unsigned{s.screenColumn} << ", first column "
         << s.firstColumn << (s.insertMode ? ", insert" : ", overwrite") << ", block [" << s.blockBegin << ", "
         << s.blockEnd << ")}";
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        startFreshEditor();
    }
    void TearDown() override { setPoolLimitForTests(0); }
};
