// Random sequences of every command that changes the document, then undo
// step by step back to the start and redo to the end again. Each state is
// recorded on the way forward; after every undo and redo the document, the
// whole editing position, the markers, the mode and the screen must be the
// recorded ones, and the store must hold its invariants. Which keys make one
// step is worked out here afresh from the rules a user is told.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <random>
#include <sstream>

#include "main_loop/main_loop.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/editor_model.h"

namespace {

struct State {
    std::vector<std::string> lines;
    EditorState position;
};

State current() { return {documentLines(), editor}; }

enum class Kind { Typing, Backspace, Delete, Paste, Other };

Kind kindOf(const ScriptedKey& k) {
    if (k.key.pasted) return Kind::Paste;
    if ((k.shift & 0x07) > 4) return Kind::Other;
    if (k.key.ch == 0x00 || k.key.ch == 0xE0) return k.key.scan == SCAN_DEL ? Kind::Delete : Kind::Other;
    if (k.key.ch == 0x08) return Kind::Backspace;
    return k.key.ch == 0x0D || k.key.ch == 0x1B ? Kind::Other : Kind::Typing;
}

// The steps as a user is told they go: keys of one kind in a row (typed
// characters on one line, Backspace, Del, the keys of one paste) are one
// step; any other key, or the start of another paste, ends the row; a key
// that changes neither the text nor the markers makes no step of its own.
struct StepModel {
    struct Step {
        State before, after;
    };
    std::vector<Step> steps;
    Kind kind = Kind::Other;
    bool stepToJoin = false;

    void add(const ScriptedKey& key, const State& before, const State& after) {
        const Kind k = kindOf(key);
        const bool changed = before.lines != after.lines || before.position.blockBegin != after.position.blockBegin ||
                             before.position.blockEnd != after.position.blockEnd;
        const bool joins = k != Kind::Other && stepToJoin && k == kind && !key.key.pasteStart;
        if (joins)
            steps.back().after = after;
        else if (changed)
            steps.push_back({before, after});
        kind = k;
        stepToJoin = joins || changed;
    }
    // Undo and redo end every row.
    void moved() { stepToJoin = false; }
};

std::string describe(const ScriptedKey& k) {
    std::ostringstream s;
    s << std::hex << "scan 0x" << int(k.key.scan) << " ch 0x" << int(k.key.ch) << " shift 0x" << int(k.shift)
      << (k.key.pasted ? " pasted" : "");
    return s.str();
}

// What differs between the editor and a recorded state, screen included.
std::string differenceFrom(const State& s) {
    EditorModel m;
    m.lines = s.lines;
    m.lineNumber = s.position.lineNumber;
    m.column = s.position.column;
    m.windowRow = s.position.windowRow;
    m.screenColumn = s.position.screenColumn;
    m.firstColumn = s.position.firstColumn;
    m.insertMode = s.position.insertMode;
    m.blockBegin = s.position.blockBegin;
    m.blockEnd = s.position.blockEnd;
    return differenceFromEditor(m);
}

constexpr uint8_t SHIFT_CTRL_COMMANDS[] = {SCAN_LETTER_N, SCAN_LETTER_Y, SCAN_LETTER_B, SCAN_LETTER_K, SCAN_LETTER_H,
                                           SCAN_LETTER_M, SCAN_LETTER_O, SCAN_LETTER_D, SCAN_LETTER_P};
constexpr uint8_t MOVES[] = {SCAN_UP,  SCAN_DOWN, SCAN_LEFT, SCAN_RIGHT, SCAN_HOME,
                             SCAN_END, SCAN_PGUP, SCAN_PGDN, SCAN_CTRL_PGUP, SCAN_CTRL_PGDN};
constexpr ScriptedKey UNDO{{SCAN_BACKSPACE, 0x00}, SHIFT_ALT};
constexpr ScriptedKey REDO{{SCAN_BACKSPACE, 0x00}, SHIFT_ALT | SHIFT_LEFT};

struct KeyChooser {
    std::mt19937 random;
    unsigned below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random); }

    std::vector<ScriptedKey> next(unsigned lineCount) {
        const unsigned roll = below(100);
        if (roll < 30) return {typed(static_cast<uint8_t>(0x20 + below(0x5F)))};
        if (roll < 33) return std::vector<ScriptedKey>(30 + below(90), typed(static_cast<uint8_t>('a' + below(26))));
        if (roll < 40) return {BACKSPACE_KEY};
        if (roll < 47) return {extended(SCAN_DEL)};
        if (roll < 53) return {lineCount > 250 ? extended(SCAN_UP) : ENTER_KEY};
        if (roll < 56) return {extended(SCAN_INS)};
        if (roll < 60) {
            std::vector<ScriptedKey> keys;
            for (unsigned lines = 1 + below(3); lines > 0; --lines) {
                for (unsigned i = below(4) == 0 ? 200 + below(100) : below(25); i > 0; --i)
                    keys.push_back(pasted(static_cast<uint8_t>('A' + below(26)), keys.empty()));
                if (lines > 1 || below(2) == 0) keys.push_back(pasted('\n', keys.empty()));
            }
            return keys;
        }
        if (roll < 78) {
            uint8_t scan = SHIFT_CTRL_COMMANDS[below(sizeof SHIFT_CTRL_COMMANDS)];
            if (lineCount > 250 && (scan == SCAN_LETTER_O || scan == SCAN_LETTER_N)) scan = SCAN_LETTER_D;
            return {shiftCtrl(scan)};
        }
        return {extended(MOVES[below(sizeof MOVES)])};
    }
};

class UndoModelTest : public EditorTest {
protected:
    // Print Block fails and shows the banner instead of reaching a printer.
    void SetUp() override {
        EditorTest::SetUp();
        cupsSetServer("/nonexistent/quire-undo-model.sock");
    }
    void TearDown() override {
        cupsSetServer(nullptr);
        EditorTest::TearDown();
    }

    // Runs one key through the main loop. A key that ends in the ERROR
    // banner (a full pool, the printer) finds a key there to take it away;
    // any other leaves that key unread.
    static void press(const ScriptedKey& key) {
        scriptKeys({key, ESC_KEY});
        const KeyEvent k = readKey();
        dispatchKey(k, readShiftState());
        clearScript();
    }

    // `count` random choices of keys (a key, a burst of typing, a paste),
    // each key recorded into `model`.
    static void forward(KeyChooser& chooser, StepModel& model, unsigned count) {
        for (unsigned done = 0; done < count; ++done) {
            for (const ScriptedKey& key : chooser.next(editor.lineCount)) {
                const State before = current();
                press(key);
                model.add(key, before, current());
                const char* broken = checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd);
                ASSERT_EQ(broken, nullptr) << "after choice " << done << ": " << describe(key);
            }
        }
    }

    // Undoes the model's steps from the newest down to `keep`, checking each.
    static void undoDownTo(StepModel& model, size_t keep) {
        while (model.steps.size() > keep) {
            press(UNDO);
            ASSERT_EQ(differenceFrom(model.steps.back().before), "") << "undoing step " << model.steps.size();
            model.steps.pop_back();
        }
        model.moved();
    }

    static void redoAll(const std::vector<StepModel::Step>& steps, size_t from) {
        for (size_t i = from; i < steps.size(); ++i) {
            press(REDO);
            ASSERT_EQ(differenceFrom(steps[i].after), "") << "redoing step " << i + 1;
        }
    }

    // Forward, all the way back, an undo too many, all the way forward, a
    // redo too many; then back part way, new keys (no redo is left), and
    // back to the start again.
    static void walk(unsigned seed, unsigned keys) {
        KeyChooser chooser{std::mt19937(seed)};
        StepModel model;
        const unsigned freeAtStart = blocksAvailable();
        forward(chooser, model, keys);
        if (HasFatalFailure()) return;
        const std::vector<StepModel::Step> steps = model.steps;
        const unsigned freeAtEnd = blocksAvailable();
        ASSERT_GT(steps.size(), keys / 5) << "the keys made too few steps to tell anything";
        ASSERT_EQ(undoableSteps(), steps.size());

        undoDownTo(model, 0);
        if (HasFatalFailure()) return;
        press(UNDO);
        ASSERT_EQ(differenceFrom(steps.front().before), "") << "an undo too many changed something";
        EXPECT_EQ(blocksAvailable(), freeAtStart) << "the blocks the keys took are not all back";

        redoAll(steps, 0);
        if (HasFatalFailure()) return;
        press(REDO);
        ASSERT_EQ(differenceFrom(steps.back().after), "") << "a redo too many changed something";
        EXPECT_EQ(blocksAvailable(), freeAtEnd);

        model.steps = steps;
        undoDownTo(model, steps.size() / 2);
        if (HasFatalFailure()) return;
        forward(chooser, model, keys / 4);
        if (HasFatalFailure()) return;
        EXPECT_EQ(redoableSteps(), 0u) << "a new change after an undo leaves no step to redo";
        undoDownTo(model, 0);
    }
};

TEST_F(UndoModelTest, FromADocumentWithAMarkedBlock) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<std::string> lines;
        for (unsigned i = 0; i < 40; ++i) lines.push_back(std::string((i * 37) % 200, char('A' + i % 26)));
        setDocument(lines);
        editor.blockBegin = 5;
        editor.blockEnd = 12;
        refreshText();
        walk(seed, 1000);
        if (HasFailure()) return;
    }
}

// With only a few blocks free, commands are refused with the banner and
// pastes stop part way; what they did do still undoes exactly.
TEST_F(UndoModelTest, AtThePoolsLimit) {
    for (unsigned seed = 21; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        setDocument({std::string(200, 'x'), "short", std::string(60, 'y'), "", "end"});
        setPoolLimitForTests(MAX_POOL_BLOCKS);
        setPoolLimitForTests(MAX_POOL_BLOCKS - blocksAvailable() + 80);
        walk(seed, 1000);
        setPoolLimitForTests(0);
        if (HasFailure()) return;
    }
}

}  // namespace
