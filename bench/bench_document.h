// A fresh editor holding `lines` short lines, each in its head block, built
// through the line store with setDocument() so that setting up the largest document
// costs milliseconds, not a benchmark's worth of keys.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "editor/editor.h"
#include "main_loop/main_loop.h"
#include "store/line_store.h"
#include "tests/support/editor_model.h"
#include "tests/support/key_script.h"

inline void buildBenchDocument(unsigned lines) {
    clearScript();  // the scripted key source stands in for the terminal
    resetScreen();
    setPoolLimitForTests(0);
    resetLineStore();
    startEditor();
    std::vector<std::string> text;
    text.reserve(lines);
    for (unsigned n = 1; n <= lines; ++n) text.push_back("text of line " + std::to_string(n));
    setDocument(text);
}
