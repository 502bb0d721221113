#include "game/LabelFixtures.h"

#include "game/LabelPool.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using game::LabelPool;

// The pool is process-wide: each test starts and ends with it empty.
class LabelPoolTest : public ::testing::Test
{
protected:
    LabelPool& pool = LabelPool::instance();
    labeltest::LabelContext context;

    void SetUp() override { pool.clear(); }
    void TearDown() override { pool.clear(); }

    lang::Ptr<LabelPool::Label> label(int width, int height)
    {
        return new LabelPool::Label(context.createImage(width, height, 0, gr::SurfaceFormat::A8B8G8R8,
            gr::Context::UsageFlags(0)));
    }

    int add(const std::string& text, int width, int height)
    {
        return pool.addLabel("Fake", 16, -1, text, 0, label(width, height));
    }

    // The texts of the order list, newest first.
    std::vector<std::string> order() const
    {
        std::vector<std::string> texts;
        for (const LabelPool::Text& key : pool.order())
            texts.push_back(key.text);
        return texts;
    }

    // Every key of the order list is stored once, and the total is what the
    // stored labels take.
    void expectConsistent() const
    {
        std::set<std::string> seen;
        int64_t sum = 0;
        for (const LabelPool::Text& key : pool.order()) {
            EXPECT_TRUE(seen.insert(key.text).second) << "twice in the order list: " << key.text;
            const LabelPool::Label* stored = pool.find(key.fontName, key.size, key.colour, key.text, key.style);
            ASSERT_NE(nullptr, stored) << key.text;
            sum += LabelPool::memoryUse(*stored);
        }
        EXPECT_EQ(pool.size(), int(pool.order().size()));
        EXPECT_EQ(sum, pool.totalBytes());
    }
};

TEST_F(LabelPoolTest, KeyIsTheWrappingHashOfItsValues)
{
    struct Case
    {
        std::string fontName;
        int size;
        int colour;
        std::string text;
        int style;
        uint32_t key;
    };
    const Case cases[] = {
        {"", 0, 0, "", 0, 193376997u},
        {"A", 1, 2, "b", 3, 214760078u},
        {"DejaVu Sans", 16, int(0xffff0000u), "Hello, world", 0, 1157271153u},
        // Both strings end at their first zero byte.
        {std::string("A\0x", 3), 1, 2, std::string("b\0yz", 4), 3, 214760078u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, LabelPool::hash(c.fontName, c.size, c.colour, c.text, c.style)) << c.fontName << "/" << c.text;
}

TEST_F(LabelPoolTest, FillsToTheBudgetThenEvictsOldestFirst)
{
    // Two labels of 1024 x 640 pixels take the budget exactly.
    EXPECT_EQ(LabelPool::BUDGET / 2, add("A", 1024, 640));
    EXPECT_EQ(LabelPool::BUDGET, add("B", 1024, 640));
    EXPECT_EQ((std::vector<std::string>{"B", "A"}), order());
    expectConsistent();

    // Looking A up does not save it: B is the newer.
    EXPECT_NE(nullptr, pool.find("Fake", 16, -1, "A", 0));
    EXPECT_EQ(LabelPool::BUDGET / 2 + 4, add("C", 1, 1));
    EXPECT_EQ((std::vector<std::string>{"C", "B"}), order());
    EXPECT_EQ(nullptr, pool.find("Fake", 16, -1, "A", 0));
    expectConsistent();

    // Evicting goes on, oldest first, until the new label fits: one of
    // 1024 x 1200 needs B gone, one of the whole budget needs C gone too.
    EXPECT_EQ(4 + 4 * 1024 * 1200, add("D", 1024, 1200));
    EXPECT_EQ((std::vector<std::string>{"D", "C"}), order());
    expectConsistent();
    EXPECT_EQ(LabelPool::BUDGET, add("E", 1024, 1280));
    EXPECT_EQ((std::vector<std::string>{"E"}), order());
    expectConsistent();
    EXPECT_EQ(1, context.log->alive);
}

TEST_F(LabelPoolTest, LabelLargerThanTheBudgetIsStoredAlone)
{
    add("A", 10, 10);
    add("B", 20, 20);
    const int big = 4 * 1200 * 1200;
    ASSERT_GT(big, LabelPool::BUDGET);
    EXPECT_EQ(big, add("Huge", 1200, 1200));
    EXPECT_EQ((std::vector<std::string>{"Huge"}), order());
    EXPECT_GT(pool.totalBytes(), LabelPool::BUDGET);
    expectConsistent();

    // The next label, however small, evicts it.
    EXPECT_EQ(4, add("dot", 1, 1));
    EXPECT_EQ((std::vector<std::string>{"dot"}), order());
    EXPECT_EQ(1, context.log->alive);
}

TEST_F(LabelPoolTest, StoringUnderAnExistingKeyReplacesTheLabel)
{
    add("A", 10, 10);
    add("B", 10, 10);
    lang::Ptr<LabelPool::Label> second = label(30, 30);
    EXPECT_EQ(400 + 3600, pool.addLabel("Fake", 16, -1, "A", 0, second));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), order());
    EXPECT_EQ(second.get(), pool.find("Fake", 16, -1, "A", 0));
    expectConsistent();
    second = nullptr;
    EXPECT_EQ(2, context.log->alive);
}

TEST_F(LabelPoolTest, CollidingKeysAreStoredApart)
{
    // "Ab" and "BA" hash alike: 'A' * 33 + 'b' == 'B' * 33 + 'A'.
    ASSERT_EQ(LabelPool::hash("Fake", 16, -1, "Ab", 0), LabelPool::hash("Fake", 16, -1, "BA", 0));
    lang::Ptr<LabelPool::Label> ab = label(2, 2);
    lang::Ptr<LabelPool::Label> ba = label(3, 3);
    pool.addLabel("Fake", 16, -1, "Ab", 0, ab);
    EXPECT_EQ(nullptr, pool.find("Fake", 16, -1, "BA", 0));
    pool.addLabel("Fake", 16, -1, "BA", 0, ba);
    EXPECT_EQ(ab.get(), pool.find("Fake", 16, -1, "Ab", 0));
    EXPECT_EQ(ba.get(), pool.find("Fake", 16, -1, "BA", 0));
    EXPECT_EQ(2, pool.size());
    expectConsistent();
}

TEST_F(LabelPoolTest, ClearReleasesEveryLabel)
{
    add("A", 10, 10);
    add("B", 10, 10);
    pool.clear();
    EXPECT_EQ(0, pool.size());
    EXPECT_EQ(0, pool.totalBytes());
    EXPECT_TRUE(pool.order().empty());
    EXPECT_EQ(0, context.log->alive);
}

} // namespace
