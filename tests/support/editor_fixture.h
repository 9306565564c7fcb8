// A fresh editor for each test: clean screen, line store, host services and
// key script, then the start-up sequence.
#pragma once

#include <gtest/gtest.h>

#include "host/dos.h"
#include "editor/editor.h"
#include "store/line_store.h"
#include "tests/support/key_script.h"

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        startFreshEditor();
    }
    void TearDown() override { setPoolLimitForTests(0); }
};
