// Thousands of random keys, editing and block commands mixed, run through the
// editor and through the independent model side by side; after every key the
// document, the position, the markers, the window with its highlight, the
// status numbers and the line store's invariants must agree.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <random>
#include <sstream>

#include "tests/support/editor_fixture.h"
#include "tests/support/editor_model.h"
#include "tests/support/key_script.h"

namespace {

class RandomBlockKeysTest : public EditorTest {
protected:
    // Print Block must fail, not reach a real printer: the banner it shows
    // then takes the key scripted after it.
    void SetUp() override {
        EditorTest::SetUp();
        cupsSetServer("/nonexistent/quire-random-keys.sock");
    }
    void TearDown() override {
        cupsSetServer(nullptr);
        EditorTest::TearDown();
    }
};

// Documents stay small enough that every key can be checked in full.
constexpr unsigned MOST_LINES = 300;
// Below this the document grows by copies, so that blocks have room to move.
constexpr unsigned FEWEST_LINES = 30;
constexpr unsigned SEEDS = 10;

// The commands, weighted towards those that move lines about.
constexpr uint8_t COMMANDS[] = {SCAN_LETTER_N, SCAN_LETTER_N, SCAN_LETTER_Y, SCAN_LETTER_B, SCAN_LETTER_B,
                                SCAN_LETTER_B, SCAN_LETTER_K, SCAN_LETTER_K, SCAN_LETTER_K, SCAN_LETTER_H,
                                SCAN_LETTER_M, SCAN_LETTER_M, SCAN_LETTER_M, SCAN_LETTER_M, SCAN_LETTER_O,
                                SCAN_LETTER_O, SCAN_LETTER_O, SCAN_LETTER_D, SCAN_LETTER_P};
constexpr uint8_t BLOCK_USES[] = {SCAN_LETTER_M, SCAN_LETTER_M, SCAN_LETTER_O, SCAN_LETTER_D, SCAN_LETTER_P};
constexpr uint8_t NOT_COMMANDS[] = {0x1E, 0x2D, SCAN_ENTER, SCAN_HOME, SCAN_DOWN, SCAN_F10, SCAN_DEL};
constexpr uint8_t MOVES[] = {SCAN_UP,   SCAN_DOWN, SCAN_LEFT, SCAN_RIGHT,     SCAN_HOME,     SCAN_END,
                             SCAN_PGUP, SCAN_PGDN, SCAN_DEL,  SCAN_CTRL_PGUP, SCAN_CTRL_PGDN, SCAN_INS};
constexpr ShiftState SHIFT_CTRLS[] = {SHIFT_CTRL | SHIFT_LEFT, SHIFT_CTRL | SHIFT_RIGHT,
                                      SHIFT_CTRL | SHIFT_LEFT | SHIFT_RIGHT | SHIFT_ALT};

struct KeyChooser {
    std::mt19937 random;
    std::vector<ScriptedKey> planned;  // still to come of a marking, last first

    unsigned below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random); }
    template <typename T, size_t N>
    T pick(const T (&a)[N]) { return a[below(N)]; }

    ScriptedKey next(const EditorModel& model) {
        if (!planned.empty()) {
            const ScriptedKey key = planned.back();
            planned.pop_back();
            return key;
        }
        const unsigned roll = below(100);
        if (roll < 6) {
            // As a user would: mark a few lines from here down, go up or
            // down from the block, and move, copy, delete or print it.
            const unsigned size = 1 + below(6);
            const bool up = below(2) == 0;
            const unsigned away = (up ? size : 0) + 1 + below(25);
            planned.push_back(shiftCtrl(pick(BLOCK_USES)));
            for (unsigned i = away; i > 0; --i) planned.push_back(extended(up ? SCAN_UP : SCAN_DOWN));
            planned.push_back(shiftCtrl(SCAN_LETTER_K));
            for (unsigned i = size; i > 0; --i) planned.push_back(extended(SCAN_DOWN));
            return shiftCtrl(SCAN_LETTER_B);
        }
        const bool tooLong = model.lineCount() > MOST_LINES;
        if (roll < 40) {
            uint8_t scan = pick(COMMANDS);
            if (tooLong && (scan == SCAN_LETTER_O || scan == SCAN_LETTER_N)) scan = SCAN_LETTER_D;
            return {{scan, 0}, pick(SHIFT_CTRLS)};
        }
        if (roll < 43) return {{pick(NOT_COMMANDS), 0}, pick(SHIFT_CTRLS)};
        if (roll < 75) {
            const uint8_t scan = pick(MOVES);
            return extended(scan);
        }
        if (roll < 80) return tooLong ? extended(SCAN_UP) : ENTER_KEY;
        if (roll < 84 && model.lineCount() < FEWEST_LINES) return shiftCtrl(SCAN_LETTER_O);
        if (roll < 84) return BACKSPACE_KEY;
        return typed(static_cast<uint8_t>('a' + below(26)));
    }
};

std::string describe(const ScriptedKey& k) {
    std::ostringstream s;
    s << "scan 0x" << std::hex << int(k.key.scan) << " ch 0x" << int(k.key.ch) << " shift 0x" << int(k.shift);
    return s.str();
}

std::vector<std::string> startingLines() {
    std::vector<std::string> lines;
    for (unsigned i = 0; i < 40; ++i) lines.push_back(std::string((i * 37) % 120, static_cast<char>('A' + i % 26)));
    return lines;
}

TEST_F(RandomBlockKeysTest, EditorAndModelAgreeAfterEveryKey) {
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        EditorModel model = setDocument(startingLines());
        ASSERT_EQ(differenceFromEditor(model), "");
        KeyChooser chooser{std::mt19937(seed), {}};
        for (unsigned step = 0; step < 4000; ++step) {
            const ScriptedKey key = chooser.next(model);
            scriptKeys({key});
            if ((key.shift & 0x07) > 4 && key.key.scan == SCAN_LETTER_P) scriptKeys({ESC_KEY});
            dispatchScript();
            modelKey(model, key.key, key.shift);
            const std::string difference = differenceFromEditor(model);
            ASSERT_EQ(difference, "") << "seed " << seed << ", key " << step << ": " << describe(key);
        }
    }
}

}  // namespace
