// Thousands of random editing and cursor keys from fixed seeds, with the
// editor compared after every key against the independent model and the
// line store checked for its invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <sstream>

#include "tests/support/editing_fixture.h"

namespace {

using RandomKeysTest = EditingTest;

const uint8_t CURSOR_SCANS[] = {SCAN_UP,   SCAN_DOWN, SCAN_LEFT, SCAN_RIGHT,     SCAN_HOME,
                                SCAN_END,  SCAN_PGUP, SCAN_PGDN, SCAN_CTRL_PGUP, SCAN_CTRL_PGDN};

// Mostly typing, with enough Enter, Backspace and Del to make and join
// lines, and enough cursor keys to wander through them.
std::vector<ScriptedKey> randomKeys(std::mt19937& rng) {
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    const unsigned r = pick(100);
    if (r < 36) return {typed(static_cast<uint8_t>(0x20 + pick(0x5F)))};
    if (r < 40) {
        // Any other byte: control codes, Esc, Backspace, CR, code page 437.
        uint8_t ch;
        do ch = static_cast<uint8_t>(1 + pick(255)); while (ch == 0xE0);
        return {typed(ch)};
    }
    if (r < 42) {
        // A burst that drives a line towards its 255 characters.
        return std::vector<ScriptedKey>(40 + pick(60), typed(static_cast<uint8_t>('a' + pick(26))));
    }
    if (r < 44) {
        // A paste: short and long lines, empty ones, runs past 255.
        std::vector<ScriptedKey> keys;
        for (unsigned lines = 1 + pick(4); lines > 0; --lines) {
            const unsigned length = pick(4) == 0 ? 200 + pick(120) : pick(30);
            for (unsigned i = 0; i < length; ++i) keys.push_back(pasted(static_cast<uint8_t>('A' + pick(26))));
            if (lines > 1 || pick(2) == 0) keys.push_back(pasted('\n'));
        }
        return keys;
    }
    if (r < 50) return {ENTER_KEY};
    if (r < 56) return {BACKSPACE_KEY};
    if (r < 62) return {extended(SCAN_DEL)};
    if (r < 64) return {extended(SCAN_INS)};
    if (r < 66) return {{{CURSOR_SCANS[pick(10)], 0xE0}, 0}};  // the grey cursor block
    if (r < 74) return {extended(r < 70 ? SCAN_LEFT : SCAN_RIGHT)};
    if (r < 82) return {extended(r < 78 ? SCAN_UP : SCAN_DOWN)};
    if (r < 84) {
        // Far to the right, where the view scrolls.
        return std::vector<ScriptedKey>(60 + pick(120), extended(SCAN_RIGHT));
    }
    return {extended(CURSOR_SCANS[pick(10)])};
}

std::string describe(const ScriptedKey& k) {
    std::ostringstream out;
    out << std::hex << "(scan 0x" << int(k.key.scan) << " ch 0x" << int(k.key.ch) << ")";
    return out.str();
}

// Runs `count` keys and stops at the first difference. Returns the highest
// line number the cursor reached.
unsigned runRandomKeys(EditorModel& model, unsigned seed, unsigned count) {
    std::mt19937 rng(seed);
    std::deque<std::string> recent;
    unsigned done = 0;
    unsigned highest = 0;
    while (done < count) {
        for (const ScriptedKey& k : randomKeys(rng)) {
            modelKey(model, k.key, k.shift);
            scriptKeys({k});
            dispatchScript();
            recent.push_back(describe(k));
            if (recent.size() > 12) recent.pop_front();
            const std::string difference = differenceFromEditor(model);
            if (!difference.empty()) {
                std::string keys;
                for (const std::string& s : recent) keys += " " + s;
                ADD_FAILURE() << "seed " << seed << ", key " << done << ": " << difference << "\nlast keys:" << keys;
                return highest;
            }
            highest = std::max(highest, model.lineNumber);
            ++done;
        }
    }
    return highest;
}

TEST_F(RandomKeysTest, FromAnEmptyDocument) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        setDocument({""});
        EditorModel model;
        model.insertMode = editor.insertMode;
        runRandomKeys(model, seed, 4000);
        if (HasFailure()) return;
        // Every seed should reach the paths this test is for.
        EXPECT_GT(model.lineCount(), unsigned(WINDOW_ROWS));
    }
}

TEST_F(RandomKeysTest, FromALongDocumentWithAMarkedBlock) {
    for (unsigned seed : {11u, 12u}) {
        SCOPED_TRACE(seed);
        std::vector<std::string> lines = numberedLines(60);
        lines[3] = std::string(255, 'w');
        lines[7] = ruler(140);
        lines[8] = "";
        EditorModel model = setDocument(lines);
        editor.blockBegin = model.blockBegin = 5;
        editor.blockEnd = model.blockEnd = 12;
        refreshText();
        runRandomKeys(model, seed, 5000);
        if (HasFailure()) return;
    }
}

TEST_F(RandomKeysTest, FromADocumentOfSeveralHundredLines) {
    // Long enough for the store's remembered positions to matter.
    std::vector<std::string> lines = numberedLines(700);
    EditorModel model = setDocument(lines);
    editor.blockBegin = model.blockBegin = 300;
    editor.blockEnd = model.blockEnd = 520;
    refreshText();
    EXPECT_GT(runRandomKeys(model, 21, 4000), 600u);
}

}  // namespace
