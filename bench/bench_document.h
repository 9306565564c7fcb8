// A fresh editor holding `lines` short lines, each in its head block, built
// straight through the line store so that setting up the largest document
// costs milliseconds, not a benchmark's worth of keys.
#pragma once

#include <cstdio>

#include "console/console.h"
#include "editor/editor.h"
#include "main_loop/main_loop.h"
#include "store/line_store.h"
#include "tests/support/key_script.h"

inline void buildBenchDocument(unsigned lines) {
    clearScript();  // the scripted key source stands in for the terminal
    resetScreen();
    setPoolLimitForTests(0);
    resetLineStore();
    startEditor();
    BlockHandle line = nextLineLink(topSentinel());
    for (unsigned n = 1; n <= lines; ++n) {
        if (n > 1) line = linkEmptyLine(line);
        linePosition.current = line;
        int length = std::snprintf(reinterpret_cast<char*>(workingLine.text), 27, "text of line %u", n);
        workingLine.length = static_cast<uint8_t>(length);
        storeWorkingLine();
    }
    editor.lineCount = static_cast<uint16_t>(lines);
}
