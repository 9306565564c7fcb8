/*
 * Checks the store that keeps a document as a chain of lines between two sentinels, each line made
 * of 32-byte blocks: a head with the next line's link, a length byte and up to 27 characters, then
 * continuation blocks of 30. The tests work through two shared variables: locateLine sets
 * linePosition, and storing, loading and removing act on the line found there, with workingLine
 * carrying the text in or out, so locating has to come first. Links read straight from the blocks
 * show the layout, and handles from allocateBlock show the order in which released blocks are used
 * again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "store/line_store.h"

namespace {

// Puts a link together low byte first, whatever the host's byte order: the bytes 34 12 (hex) give
// 0x1234.
BlockHandle link16(const uint8_t* at) { return static_cast<BlockHandle>(at[0] | (at[1] << 8)); }
// The link is the last two bytes of a block, in a head and a continuation block alike; 0 ends the
// chain.
BlockHandle continuationLink(BlockHandle block) { return link16(blockBytes(block) + 30); }

class LineStoreTest : public ::testing::Test {
protected:
    // Kept by the tests themselves: it must follow each linkEmptyLine and removeLine, or
    // expectConsistent reports a fault for the wrong count.
    unsigned lineCount = 0;

    void SetUp() override {
        setPoolLimitForTests(0);
        resetLineStore();
        appendLines({""});
    }
    void TearDown() override { setPoolLimitForTests(0); }

    // Adds lines after the last one, each holding its text.
    void appendLines(const std::vector<std::string>& texts) {
        for (const std::string& t : texts) {
            locateLine(lineCount);
            linkEmptyLine(linePosition.current);
            ++lineCount;
            store(lineCount, t);
        }
    }
    // The text may have at most 255 characters, as the length is kept in one byte; 256 would
    // become 0. The call moves linePosition to line n and overwrites workingLine.
    static void store(unsigned n, const std::string& text) {
        locateLine(n);
        workingLine.length = static_cast<uint8_t>(text.size());
        std::memcpy(workingLine.text, text.data(), text.size());
        storeWorkingLine();
    }
    // Leaves linePosition on line n, which some tests use right after the call.
    static std::string load(unsigned n) {
        locateLine(n);
        loadWorkingLine();
        return std::string(reinterpret_cast<const char*>(workingLine.text), workingLine.length);
    }
    void expectConsistent() {
        const char* fault = checkLineStore(lineCount, 1, 1);
        EXPECT_EQ(fault, nullptr) << fault;
    }
};

// The letters repeat every 26 places, out of step with the 27 and 30 of the blocks: the pieces of
// a 60-character text start with A, B and F, so swapped blocks show up.
std::string pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
    return s;
}

TEST_F(LineStoreTest, SentinelsHaveTheirTextAndLittleEndianLinks) {
    const uint8_t* top = blockBytes(topSentinel());
    EXPECT_EQ(top[2], 24);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(top + 3), 24), "===== Top of File ======");
    for (int i = 27; i < 32; ++i) EXPECT_EQ(top[i], 0) << i;
    locateLine(1);
    EXPECT_EQ(link16(top), linePosition.current);
    EXPECT_EQ(nextLineLink(topSentinel()), linePosition.current);

    EXPECT_EQ(load(2), "==== Bottom of File ====");
    const uint8_t* bottom = blockBytes(bottomSentinel());
    EXPECT_EQ(link16(bottom), 0);
    EXPECT_EQ(continuationLink(bottomSentinel()), 0);
    EXPECT_EQ(nextLineLink(linePosition.previous), bottomSentinel());
    expectConsistent();
}

TEST_F(LineStoreTest, TextIsLaidOutHeadFirstThenThirtyPerContinuationBlock) {
    std::string text = pattern(60);  // 27 + 30 + 3
    store(1, text);
    locateLine(1);
    BlockHandle head = linePosition.current;
    EXPECT_EQ(blockBytes(head)[2], 60);
    EXPECT_EQ(std::memcmp(blockBytes(head) + 3, text.data(), 27), 0);
    BlockHandle second = continuationLink(head);
    ASSERT_NE(second, 0);
    EXPECT_EQ(std::memcmp(blockBytes(second), text.data() + 27, 30), 0);
    BlockHandle third = continuationLink(second);
    ASSERT_NE(third, 0);
    EXPECT_EQ(std::memcmp(blockBytes(third), text.data() + 57, 3), 0);
    EXPECT_EQ(continuationLink(third), 0);
    EXPECT_EQ(load(1), text);
    expectConsistent();
}

TEST_F(LineStoreTest, EachLengthOwnsTheBlocksOfTheCapacityRule) {
    struct Case {
        unsigned length, continuations;
    };
    // Up to 27 characters fit in the head, and each further 30 or part of 30 takes a block: 57 -
    // 27 = 30 needs one, 58 - 27 = 31 needs two, 255 - 27 = 228 needs eight.
    const Case cases[] = {{0, 0},  {1, 0},  {27, 0}, {28, 1},   {57, 1},   {58, 2},
                          {87, 2}, {88, 3}, {237, 7}, {238, 8}, {255, 8}};
    for (const Case& c : cases) {
        resetLineStore();
        lineCount = 0;
        appendLines({""});
        // Counted once the empty line exists, so its head is not part of the difference.
        unsigned before = blocksAvailable();
        std::string text = pattern(c.length);
        locateLine(1);
        workingLine.length = static_cast<uint8_t>(c.length);
        std::memcpy(workingLine.text, text.data(), c.length);
        EXPECT_EQ(blocksNeededToStore(), c.continuations) << c.length;
        storeWorkingLine();
        EXPECT_EQ(before - blocksAvailable(), c.continuations) << c.length;
        EXPECT_EQ(load(1), text) << c.length;
        expectConsistent();
    }
}

TEST_F(LineStoreTest, GrowingByOneCharacterPastTwentySevenTakesOneBlock) {
    store(1, pattern(27));
    unsigned before = blocksAvailable();
    store(1, pattern(28));
    EXPECT_EQ(before - blocksAvailable(), 1u);
    locateLine(1);
    EXPECT_NE(continuationLink(linePosition.current), 0);
    EXPECT_EQ(load(1), pattern(28));
    expectConsistent();
}

TEST_F(LineStoreTest, ShrinkingReleasesTheSurplusInChainOrderAndEndsTheChain) {
    store(1, pattern(100));
    locateLine(1);
    BlockHandle head = linePosition.current;
    std::vector<BlockHandle> chain;
    for (BlockHandle c = continuationLink(head); c != 0; c = continuationLink(c)) chain.push_back(c);
    ASSERT_EQ(chain.size(), 3u);

    unsigned before = blocksAvailable();
    store(1, "abcd");
    EXPECT_EQ(blocksAvailable() - before, 3u);
    EXPECT_EQ(continuationLink(head), 0);
    EXPECT_EQ(load(1), "abcd");
    expectConsistent();
    // Released blocks are handed out again in the order of their release, so allocating reveals
    // that order. This comes after the consistency check, which would report blocks held outside
    // the lines as a fault.
    for (BlockHandle expected : chain) EXPECT_EQ(allocateBlock(), expected);
}

TEST_F(LineStoreTest, ShrinkingToFewerContinuationBlocksKeepsTheFirstOnes) {
    store(1, pattern(200));  // seven continuation blocks
    locateLine(1);
    BlockHandle first = continuationLink(linePosition.current);
    // 40 - 27 = 13 characters need one continuation block, so the chain is cut after its first.
    store(1, pattern(40));
    locateLine(1);
    EXPECT_EQ(continuationLink(linePosition.current), first);
    EXPECT_EQ(continuationLink(first), 0);
    EXPECT_EQ(load(1), pattern(40));
    expectConsistent();
}

TEST_F(LineStoreTest, ReleasedBlocksComeBackFirstInFirstOutThenThePoolGrows) {
    std::set<BlockHandle> seen{topSentinel(), bottomSentinel()};
    locateLine(1);
    seen.insert(linePosition.current);
    BlockHandle a = allocateBlock(), b = allocateBlock(), c = allocateBlock();
    seen.insert({a, b, c});
    ASSERT_EQ(seen.size(), 6u);
    releaseBlock(b);
    releaseBlock(c);
    releaseBlock(a);
    EXPECT_EQ(allocateBlock(), b);
    EXPECT_EQ(allocateBlock(), c);
    // Of the two blocks taken next, a is the last on the free list and fresh comes from the unused
    // part of the pool; blocksAvailable counts both kinds.
    unsigned before = blocksAvailable();
    EXPECT_EQ(allocateBlock(), a);
    BlockHandle fresh = allocateBlock();
    EXPECT_EQ(seen.count(fresh), 0u);
    EXPECT_NE(fresh, 0);
    EXPECT_EQ(before - blocksAvailable(), 2u);
}

TEST_F(LineStoreTest, RemovingALineReleasesItsHeadThenItsChain) {
    appendLines({pattern(70), "last"});
    locateLine(2);
    BlockHandle head = linePosition.current;
    // 70 characters make a head and two continuation blocks. Their handles are read while the line
    // is still whole, for the order of reuse below.
    BlockHandle c1 = continuationLink(head), c2 = continuationLink(c1);
    removeLine();
    --lineCount;
    expectConsistent();
    EXPECT_EQ(load(2), "last");
    EXPECT_EQ(allocateBlock(), head);
    EXPECT_EQ(allocateBlock(), c1);
    EXPECT_EQ(allocateBlock(), c2);
}

TEST_F(LineStoreTest, LocatingTheSentinels) {
    appendLines({"two", "three"});
    locateLine(0);
    EXPECT_EQ(linePosition.current, topSentinel());
    EXPECT_EQ(linePosition.previous, topSentinel());
    locateLine(3);
    BlockHandle last = linePosition.current;
    locateLine(4);
    EXPECT_EQ(linePosition.current, bottomSentinel());
    EXPECT_EQ(linePosition.previous, last);
    EXPECT_EQ(load(0), "===== Top of File ======");
    EXPECT_EQ(load(2), "two");
}

// Stepping from the top sentinel visits every line and ends on the bottom
// sentinel with the very positions locateLine gives, lengths read unloaded.
TEST_F(LineStoreTest, SteppingDownGivesTheLocatedPositionsAndLengths) {
    const std::vector<std::string> texts = {"", pattern(27), pattern(28), pattern(255)};
    store(1, "one");
    appendLines(texts);
    locateLine(0);
    for (unsigned n = 1; n <= lineCount + 1; ++n) {
        stepToNextLine();
        // locateLine overwrites linePosition, hence the copy. Since it must arrive at the same
        // place, the next step goes on from there.
        LinePosition stepped = linePosition;
        locateLine(n);
        EXPECT_EQ(stepped.current, linePosition.current) << n;
        EXPECT_EQ(stepped.previous, linePosition.previous) << n;
        if (n > 1 && n <= lineCount) {
            EXPECT_EQ(lineLength(linePosition.current), texts[n - 2].size()) << n;
        }
    }
    EXPECT_EQ(linePosition.current, bottomSentinel());
    EXPECT_EQ(lineLength(topSentinel()), 24u);
    EXPECT_EQ(load(1), "one");
}

TEST_F(LineStoreTest, LinkEmptyLineInsertsAfterTheGivenLine) {
    appendLines({"b", "c"});
    store(1, "a");
    locateLine(1);
    BlockHandle fresh = linkEmptyLine(linePosition.current);
    ++lineCount;
    locateLine(2);
    EXPECT_EQ(linePosition.current, fresh);
    EXPECT_EQ(load(2), "");
    EXPECT_EQ(load(3), "b");
    EXPECT_EQ(load(4), "c");
    expectConsistent();
}

TEST_F(LineStoreTest, ClearDocumentKeepsLineOnesHeadAndFreesTheRest) {
    locateLine(1);
    BlockHandle first = linePosition.current;
    unsigned emptyAvailable = blocksAvailable();
    store(1, pattern(90));
    appendLines({pattern(255), "x", pattern(30)});
    clearDocument();
    lineCount = 1;
    EXPECT_EQ(linePosition.current, first);
    EXPECT_EQ(linePosition.previous, topSentinel());
    EXPECT_EQ(continuationLink(first), 0);
    EXPECT_EQ(nextLineLink(first), bottomSentinel());
    EXPECT_EQ(load(1), "");
    EXPECT_EQ(blocksAvailable(), emptyAvailable);
    expectConsistent();

    clearDocument();  // a one-line document stays on the same block
    locateLine(1);
    EXPECT_EQ(linePosition.current, first);
    expectConsistent();
}

TEST_F(LineStoreTest, AnExhaustedPoolIsReportedBeforeAnythingChanges) {
    // Two sentinels, line 1, two more blocks and the borrowers' reserve.
    setPoolLimitForTests(5 + BORROWERS_RESERVE);
    EXPECT_EQ(blocksAvailable(), 2u);
    EXPECT_EQ(blocksToBorrow(), 2u + BORROWERS_RESERVE);
    store(1, pattern(57));
    EXPECT_EQ(blocksAvailable(), 1u);
    locateLine(1);
    workingLine.length = 120;  // would need four continuation blocks
    // The result counts blocks still missing: 120 - 27 = 93 characters need four and the line
    // already owns one. Nothing is stored, so only the length had to be set.
    EXPECT_EQ(blocksNeededToStore(), 3u);
    EXPECT_GT(blocksNeededToStore(), blocksAvailable());

    BlockHandle last = allocateBlock();
    EXPECT_NE(last, 0);
    EXPECT_EQ(blocksAvailable(), 0u);
    // What the document may not take, a borrower still finds.
    ASSERT_EQ(blocksToBorrow(), BORROWERS_RESERVE);
    std::vector<BlockHandle> borrowed;
    for (unsigned i = 0; i < BORROWERS_RESERVE; ++i) borrowed.push_back(allocateBlock());
    EXPECT_EQ(std::count(borrowed.begin(), borrowed.end(), 0), 0);
    EXPECT_EQ(blocksToBorrow(), 0u);
    EXPECT_EQ(blocksAvailable(), 0u);
    EXPECT_EQ(allocateBlock(), 0);  // nothing is handed out past the limit
    for (BlockHandle b : borrowed) releaseBlock(b);
    EXPECT_EQ(blocksAvailable(), 0u) << "given back, the reserve is whole again";
    releaseBlock(last);
    EXPECT_EQ(blocksAvailable(), 1u);
    // The block in last was released after the borrowed ones and so stands behind them in the
    // list.
    EXPECT_EQ(allocateBlock(), borrowed.front()) << "the free list hands out the block released first";
    releaseBlock(borrowed.front());
    EXPECT_EQ(load(1), pattern(57));
    expectConsistent();
}

TEST_F(LineStoreTest, TheCheckFindsBrokenInvariants) {
    appendLines({pattern(40), "three"});
    expectConsistent();
    EXPECT_NE(checkLineStore(2, 1, 1), nullptr);  // wrong line count
    EXPECT_NE(checkLineStore(4, 1, 1), nullptr);
    // With three lines, the second argument may not be 0 nor the third 4, while both may be 3.
    EXPECT_NE(checkLineStore(3, 0, 1), nullptr);
    EXPECT_NE(checkLineStore(3, 1, 4), nullptr);
    EXPECT_EQ(checkLineStore(3, 3, 3), nullptr);

    BlockHandle leaked = allocateBlock();
    EXPECT_NE(checkLineStore(3, 1, 1), nullptr);
    releaseBlock(leaked);
    expectConsistent();

    locateLine(2);
    uint8_t* head = blockBytes(linePosition.current);
    head[2] = 20;  // length says no continuation, yet the line owns one
    EXPECT_NE(checkLineStore(3, 1, 1), nullptr);
    head[2] = 40;
    expectConsistent();

    // Comes last because it leaves the store broken; the next SetUp resets it.
    releaseBlock(continuationLink(linePosition.current));  // both free and in a line
    EXPECT_NE(checkLineStore(3, 1, 1), nullptr);
}

TEST_F(LineStoreTest, TheCheckFindsACycleInTheChain) {
    appendLines({"two", "three"});
    locateLine(3);
    BlockHandle third = linePosition.current;
    locateLine(1);
    // Closes a ring 1, 2, 3, 1 that never meets the bottom sentinel. The check has to come to an
    // end and report it, both with the true count and with one that is too large.
    setNextLineLink(third, linePosition.current);
    EXPECT_NE(checkLineStore(3, 1, 1), nullptr);
    EXPECT_NE(checkLineStore(5, 1, 1), nullptr);
}

}  // namespace
