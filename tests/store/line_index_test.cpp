// Locating a line must give what walking the chain from the top gives, however
// the chain was changed before.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "store/line_store.h"

namespace {

// The reference: walks the links without asking the store to locate.
LinePosition walked(unsigned n) {
    LinePosition p{topSentinel(), topSentinel()};
    for (unsigned i = 0; i < n; ++i) {
        p.previous = p.current;
        p.current = nextLineLink(p.current);
    }
    return p;
}

class LineIndexTest : public ::testing::Test {
protected:
    unsigned count = 1;
    std::mt19937 random{20261222};

    void SetUp() override {
        setPoolLimitForTests(0);
        resetLineStore();
        linkEmptyLine(topSentinel());
    }

    unsigned pick(unsigned low, unsigned high) { return std::uniform_int_distribution<unsigned>(low, high)(random); }

    void expectLocated(unsigned n) {
        locateLine(n);
        LinePosition expected = walked(n);
        ASSERT_EQ(linePosition.current, expected.current) << "line " << n << " of " << count;
        ASSERT_EQ(linePosition.previous, expected.previous) << "line " << n << " of " << count;
    }
    void expectConsistent() {
        const char* fault = checkLineStore(count, 1, 1);
        ASSERT_EQ(fault, nullptr) << fault;
    }

    // Inserts after line k, found either by locating it or by walking.
    void insertAfter(unsigned k, bool locate) {
        BlockHandle line = locate ? (locateLine(k), linePosition.current) : walked(k).current;
        linkEmptyLine(line);
        ++count;
    }
    void remove(unsigned k, bool locate) {
        if (locate)
            locateLine(k);
        else
            linePosition = walked(k);
        removeLine();
        --count;
    }
    // Takes line a out and puts it back after what was line b, the way the
    // block commands relink lines.
    void move(unsigned a, unsigned b, bool locate) {
        LinePosition at = locate ? (locateLine(a), linePosition) : walked(a);
        BlockHandle after = nextLineLink(at.current);
        setNextLineLink(at.previous, after);
        LinePosition target = walked(b);
        BlockHandle dest = target.current;
        if (locate) {
            locateLine(b);
            dest = linePosition.current;
        }
        setNextLineLink(at.current, nextLineLink(dest));
        setNextLineLink(dest, at.current);
    }
};

TEST_F(LineIndexTest, LocatingMatchesWalkingThroughRandomEdits) {
    for (int i = 0; i < 1200; ++i) insertAfter(pick(0, count), pick(0, 3) != 0);
    expectConsistent();
    unsigned near = count;
    for (int step = 0; step < 6000; ++step) {
        bool locate = pick(0, 3) != 0;
        switch (pick(0, 9)) {
        case 0:
        case 1:
            insertAfter(pick(0, count), locate);
            break;
        case 2:
        case 3:
            if (count > 1) remove(pick(1, count), locate);
            break;
        case 4:
            if (count > 2) {
                unsigned a = pick(1, count), b = pick(0, count - 1);
                if (b != a && b + 1 != a) move(a, b, locate);
            }
            break;
        case 5:
            if (pick(0, 200) == 0) {
                clearDocument();
                count = 1;
            }
            break;
        default:  // the cursor wandering: mostly near where it was, sometimes far
            near = pick(0, 20) == 0 ? pick(0, count + 1) : std::min(count + 1, near + pick(0, 40) - std::min(near, 20u));
            expectLocated(near);
            break;
        }
        expectConsistent();
        if (HasFatalFailure()) return;
        expectLocated(pick(0, count + 1));
        if (HasFatalFailure()) return;
    }
}

TEST_F(LineIndexTest, TheCheckNoticesLinksChangedBehindTheStoresBack) {
    for (int i = 0; i < 600; ++i) insertAfter(count, true);
    expectLocated(count);  // remembers lines 256 and 512 on the way
    expectLocated(10);
    expectConsistent();
    // Swap lines 10 and 11 by writing their links directly.
    LinePosition ten = walked(10);
    BlockHandle eleven = nextLineLink(ten.current), twelve = nextLineLink(eleven);
    auto poke = [](BlockHandle line, BlockHandle next) {
        blockBytes(line)[0] = static_cast<uint8_t>(next & 0xFF);
        blockBytes(line)[1] = static_cast<uint8_t>(next >> 8);
    };
    poke(ten.previous, eleven);
    poke(eleven, ten.current);
    poke(ten.current, twelve);
    EXPECT_NE(checkLineStore(count, 1, 1), nullptr);
}

}  // namespace
