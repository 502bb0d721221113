#include "physics/b2DynamicTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

b2AABB Box(float x0, float y0, float x1, float y1)
{
    b2AABB aabb;
    aabb.lowerBound.Set(x0, y0);
    aabb.upperBound.Set(x1, y1);
    return aabb;
}

void ExpectBox(const b2AABB& actual, const b2AABB& expected)
{
    EXPECT_NEAR(actual.lowerBound.x, expected.lowerBound.x, 1e-6f);
    EXPECT_NEAR(actual.lowerBound.y, expected.lowerBound.y, 1e-6f);
    EXPECT_NEAR(actual.upperBound.x, expected.upperBound.x, 1e-6f);
    EXPECT_NEAR(actual.upperBound.y, expected.upperBound.y, 1e-6f);
}

// Every inner box is exactly the union of its children's boxes.
bool InnerBoxesAreTight(const b2DynamicTree& tree)
{
    std::vector<int> stack;
    if (tree.GetRoot() != b2_nullNode)
        stack.push_back(tree.GetRoot());
    while (!stack.empty()) {
        const b2DynamicTreeNode& node = tree.GetNode(stack.back());
        stack.pop_back();
        if (node.IsLeaf())
            continue;
        b2AABB u;
        u.Combine(tree.GetNode(node.child1).aabb, tree.GetNode(node.child2).aabb);
        if (!(u == node.aabb))
            return false;
        stack.push_back(node.child1);
        stack.push_back(node.child2);
    }
    return true;
}

struct Collector {
    bool QueryCallback(int proxyId)
    {
        ids.push_back(proxyId);
        return static_cast<int>(ids.size()) < stopAfter;
    }
    std::vector<int> ids;
    int stopAfter = 1 << 30;
};

} // namespace

TEST(b2DynamicTree, FirstProxyIsTheRootAndTheSecondSplitsIt)
{
    b2DynamicTree tree;
    EXPECT_EQ(tree.ComputeHeight(), 0);
    int data1 = 1, data2 = 2;
    const int p1 = tree.CreateProxy(Box(0, 0, 1, 1), &data1);
    EXPECT_EQ(tree.GetRoot(), p1);
    ExpectBox(tree.GetFatAABB(p1), Box(-0.1f, -0.1f, 1.1f, 1.1f));
    EXPECT_EQ(tree.GetUserData(p1), &data1);

    const int p2 = tree.CreateProxy(Box(5, 0, 6, 1), &data2);
    const b2DynamicTreeNode& root = tree.GetNode(tree.GetRoot());
    EXPECT_FALSE(root.IsLeaf());
    EXPECT_EQ(root.child1, p1);
    EXPECT_EQ(root.child2, p2);
    EXPECT_EQ(root.userData, nullptr);
    ExpectBox(root.aabb, Box(-0.1f, -0.1f, 6.1f, 1.1f));
    EXPECT_EQ(tree.ComputeHeight(), 2);
    EXPECT_TRUE(tree.Validate());
}

TEST(b2DynamicTree, EqualDistancesDescendToChild2)
{
    b2DynamicTree tree;
    const int left = tree.CreateProxy(Box(-3, 0, -2, 1), nullptr);
    const int right = tree.CreateProxy(Box(2, 0, 3, 1), nullptr);
    // Centred between the two: equal Manhattan distances.
    const int middle = tree.CreateProxy(Box(-0.5f, 0, 0.5f, 1), nullptr);
    const b2DynamicTreeNode& root = tree.GetNode(tree.GetRoot());
    EXPECT_EQ(root.child1, left);
    const b2DynamicTreeNode& inner = tree.GetNode(root.child2);
    EXPECT_EQ(inner.child1, right);
    EXPECT_EQ(inner.child2, middle);
}

// Each new leaf goes beside the leaf the Manhattan descent reaches, and
// nothing rotates: a row inserted from left to right becomes a chain, each
// inner node holding the next box as child1 and the rest of the row as child2.
TEST(b2DynamicTree, InsertionTakesTheDescentsSiblingWithoutRotations)
{
    b2DynamicTree tree;
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(tree.CreateProxy(Box(2.0f * i, 0, 2.0f * i + 1, 1), nullptr));
    int node = tree.GetRoot();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(tree.GetNode(node).IsLeaf());
        EXPECT_EQ(tree.GetNode(node).child1, ids[i]);
        node = tree.GetNode(node).child2;
    }
    EXPECT_EQ(node, ids[4]);
    EXPECT_EQ(tree.ComputeHeight(), 5);
    EXPECT_EQ(tree.GetInsertionCount(), 5);
    EXPECT_TRUE(tree.Validate());

    // A query pushes child1 and then child2, so it reports the row from the
    // right.
    Collector all;
    tree.Query(&all, Box(-1, -1, 20, 2));
    EXPECT_EQ(all.ids, std::vector<int>({ids[4], ids[3], ids[2], ids[1], ids[0]}));
}

TEST(b2DynamicTree, MoveProxyKeepsOrGrowsTheFatBox)
{
    b2DynamicTree tree;
    const int id = tree.CreateProxy(Box(0, 0, 1, 1), nullptr);
    tree.CreateProxy(Box(4, 4, 5, 5), nullptr);

    // Still inside the fat box: nothing changes.
    EXPECT_FALSE(tree.MoveProxy(id, Box(0.05f, -0.05f, 1.05f, 0.95f), b2Vec2(0.05f, -0.05f)));
    ExpectBox(tree.GetFatAABB(id), Box(-0.1f, -0.1f, 1.1f, 1.1f));

    // Outside: margin 0.1 plus twice the displacement in the direction of motion.
    EXPECT_TRUE(tree.MoveProxy(id, Box(0, 0, 1, 1.2f), b2Vec2(1, -0.5f)));
    ExpectBox(tree.GetFatAABB(id), Box(-0.1f, -1.1f, 3.1f, 1.3f));
    EXPECT_TRUE(tree.MoveProxy(id, Box(0, 0, 1, 1), b2Vec2(1, -0.5f)) == false);
    EXPECT_TRUE(tree.Validate());
}

TEST(b2DynamicTree, IdsSurviveGrowthAndNodesAreReused)
{
    b2DynamicTree tree;
    std::vector<int> data(100);
    std::vector<int> ids;
    for (int i = 0; i < 100; ++i)
        ids.push_back(tree.CreateProxy(Box(float(i), 0, float(i) + 0.5f, 1), &data[i]));
    EXPECT_GE(tree.GetNodeCapacity(), 199);
    EXPECT_EQ(tree.GetNodeCount(), 199);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(tree.GetUserData(ids[i]), &data[i]);
        EXPECT_NEAR(tree.GetFatAABB(ids[i]).lowerBound.x, float(i) - 0.1f, 1e-5f);
    }
    const int capacity = tree.GetNodeCapacity();
    for (int i = 0; i < 100; i += 2)
        tree.DestroyProxy(ids[i]);
    EXPECT_EQ(tree.GetNodeCount(), 99);
    for (int i = 0; i < 50; ++i)
        tree.CreateProxy(Box(0, 5, 1, 6), nullptr);
    EXPECT_EQ(tree.GetNodeCapacity(), capacity);
    EXPECT_TRUE(tree.Validate());
}

TEST(b2DynamicTree, StaleIdsAreIgnored)
{
    b2DynamicTree tree;
    const int a = tree.CreateProxy(Box(0, 0, 1, 1), nullptr);
    const int b = tree.CreateProxy(Box(2, 0, 3, 1), nullptr);
    tree.DestroyProxy(a);
    const int inner = b == 1 ? 2 : 1;  // the freed inner node
    tree.DestroyProxy(a);
    tree.DestroyProxy(inner);
    tree.DestroyProxy(-1);
    tree.DestroyProxy(1000);
    EXPECT_FALSE(tree.MoveProxy(a, Box(9, 9, 10, 10), b2Vec2(0, 0)));
    EXPECT_EQ(tree.GetNodeCount(), 1);
    EXPECT_EQ(tree.GetRoot(), b);
    EXPECT_TRUE(tree.Validate());
}

// Insertion leaves every inner box the union of its children's. A removal
// refits the removed leaf's grandparent, and the walk stops there, as its old
// box holds the new one: the boxes above keep their size. Every box still
// holds its children's, so queries stay exact.
TEST(b2DynamicTree, RemovalRefitsTheGrandparentOnly)
{
    b2DynamicTree tree;
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(tree.CreateProxy(Box(2.0f * i, 0, 2.0f * i + 1, 1), nullptr));
    ASSERT_TRUE(InnerBoxesAreTight(tree));
    const int root = tree.GetRoot();
    const int second = tree.GetNode(root).child2;
    const int grandparent = tree.GetNode(second).child2;
    ASSERT_EQ(tree.GetNode(tree.GetNode(grandparent).child2).child2, ids[4]);

    tree.DestroyProxy(ids[4]);
    // ids[3] took its parent's place under the grandparent, refitted to the
    // union of ids[2] and ids[3].
    EXPECT_EQ(tree.GetNode(grandparent).child2, ids[3]);
    ExpectBox(tree.GetNode(grandparent).aabb, Box(3.9f, -0.1f, 7.1f, 1.1f));
    // Above it the boxes still reach over the removed leaf's.
    ExpectBox(tree.GetNode(second).aabb, Box(1.9f, -0.1f, 9.1f, 1.1f));
    ExpectBox(tree.GetNode(root).aabb, Box(-0.1f, -0.1f, 9.1f, 1.1f));
    EXPECT_TRUE(tree.Validate());

    Collector there;
    tree.Query(&there, Box(8.2f, 0.2f, 8.8f, 0.8f));
    EXPECT_TRUE(there.ids.empty());
}

TEST(b2DynamicTree, RemovalsAndMovesKeepEveryBoxAroundItsChildren)
{
    b2DynamicTree tree;
    std::vector<int> ids;
    for (int i = 0; i < 64; ++i) {
        const float x = float((i * 37) % 64);
        const float y = float((i * 11) % 16);
        ids.push_back(tree.CreateProxy(Box(x, y, x + 1.5f, y + 0.5f), nullptr));
    }
    ASSERT_TRUE(InnerBoxesAreTight(tree));
    for (int i = 0; i < 64; i += 3) {
        tree.DestroyProxy(ids[i]);
        ASSERT_TRUE(tree.Validate()) << i;
    }
    for (int i = 1; i < 64; i += 3) {
        tree.MoveProxy(ids[i], Box(100, 100, 101, 101), b2Vec2(3, -2));
        ASSERT_TRUE(tree.Validate()) << i;
    }
}

TEST(b2DynamicTree, DeepTreeQueriesEveryLeaf)
{
    // Sorted insertion builds a chain far deeper than 128.
    b2DynamicTree tree;
    const int n = 2000;
    for (int i = 0; i < n; ++i)
        tree.CreateProxy(Box(float(i), 0, float(i) + 0.5f, 1), nullptr);
    EXPECT_GT(tree.ComputeHeight(), 1000);
    EXPECT_TRUE(tree.Validate());

    Collector all;
    tree.Query(&all, Box(-1, -1, float(n) + 1, 2));
    EXPECT_EQ(static_cast<int>(all.ids.size()), n);

    Collector near;
    tree.Query(&near, Box(1500.2f, 0.5f, 1500.3f, 0.6f));
    ASSERT_EQ(near.ids.size(), 1u);
    EXPECT_NEAR(tree.GetFatAABB(near.ids[0]).lowerBound.x, 1499.9f, 1e-3f);
}

// Whatever the insertion order (a floor or a column in order, either way, a
// grid row by row), and after removals and moves, every query finds exactly
// the fat boxes a brute-force test finds, however deep the tree.
TEST(b2DynamicTree, OrderedInsertionsGiveTheBruteForceQueryResults)
{
    const int n = 2000;
    struct Case {
        const char* name;
        std::function<b2AABB(int)> box;
    };
    const Case cases[] = {
        {"floor in x order", [](int i) { return Box(0.5f * i, 0, 0.5f * i + 0.5f, 0.5f); }},
        {"floor in reverse", [](int i) { return Box(-0.5f * i, 0, -0.5f * i + 0.5f, 0.5f); }},
        {"column in y order", [](int i) { return Box(0, 0.7f * i, 1, 0.7f * i + 0.6f); }},
        {"grid row by row", [](int i) { return Box(float(i % 50), float(i / 50), float(i % 50) + 0.8f, float(i / 50) + 0.8f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b2DynamicTree tree;
        std::vector<int> ids;
        for (int i = 0; i < n; ++i)
            ids.push_back(tree.CreateProxy(c.box(i), nullptr));
        ASSERT_TRUE(tree.Validate());

        // Remove every third, move every fifth far to one side.
        std::vector<int> live;
        for (int i = 0; i < n; ++i) {
            if (i % 3 == 0) {
                tree.DestroyProxy(ids[i]);
                continue;
            }
            if (i % 5 == 0) {
                const b2AABB moved = Box(2000.0f + 0.5f * i, 50, 2000.0f + 0.5f * i + 0.5f, 50.5f);
                tree.MoveProxy(ids[i], moved, b2Vec2(1, 0));
            }
            live.push_back(ids[i]);
        }
        ASSERT_TRUE(tree.Validate());

        const b2AABB probes[] = {Box(10, -1, 60, 2), Box(-400, -1, 400, 2000), Box(2100, 49, 2300, 51),
                                 Box(20.1f, 0.1f, 20.2f, 0.2f), Box(5000, 5000, 5001, 5001)};
        for (const b2AABB& probe : probes) {
            Collector found;
            tree.Query(&found, probe);
            std::vector<int> expected;
            for (int id : live)
                if (b2TestOverlap(tree.GetFatAABB(id), probe))
                    expected.push_back(id);
            std::sort(found.ids.begin(), found.ids.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(found.ids, expected);
        }
    }
}

TEST(b2DynamicTree, QueryStopsWhenTheCallbackSaysSo)
{
    b2DynamicTree tree;
    for (int i = 0; i < 20; ++i)
        tree.CreateProxy(Box(float(i), 0, float(i) + 1, 1), nullptr);
    Collector first;
    first.stopAfter = 1;
    tree.Query(&first, Box(-10, -10, 30, 10));
    EXPECT_EQ(first.ids.size(), 1u);
    Collector some;
    some.stopAfter = 5;
    tree.Query(&some, Box(-10, -10, 30, 10));
    EXPECT_EQ(some.ids.size(), 5u);
}

TEST(b2DynamicTree, RebalanceKeepsEveryLeaf)
{
    b2DynamicTree tree;
    for (int i = 0; i < 300; ++i)
        tree.CreateProxy(Box(float(i), 0, float(i) + 0.5f, 1), nullptr);
    const int insertions = tree.GetInsertionCount();
    tree.Rebalance(100);
    EXPECT_EQ(tree.GetInsertionCount(), insertions + 100);
    EXPECT_TRUE(tree.Validate());
    Collector all;
    tree.Query(&all, Box(-1, -1, 400, 2));
    EXPECT_EQ(all.ids.size(), 300u);
}

namespace {

struct RayCollector {
    float RayCastCallback(const b2RayCastInput& input, int proxyId)
    {
        calls.push_back({proxyId, input.maxFraction});
        b2RayCastOutput output;
        if (!tree->GetFatAABB(proxyId).RayCast(&output, input))
            return input.maxFraction;
        if (output.fraction < nearest)
            nearest = output.fraction;
        return mode == 0 ? 0.0f : output.fraction;
    }
    struct Call {
        int id;
        float maxFraction;
    };
    const b2DynamicTree* tree = nullptr;
    int mode = 0;  // 0: stop at the first hit; 1: clip to each hit
    float nearest = 2.0f;
    std::vector<Call> calls;
};

} // namespace

TEST(b2DynamicTree, RayCastStopsOrClips)
{
    b2DynamicTree tree;
    // A row of boxes inserted far to near (a deep chain whose walk meets the
    // nearest box first), and one box off the ray.
    for (int i = 299; i >= 0; --i)
        tree.CreateProxy(Box(float(i) + 1, -0.5f, float(i) + 1.5f, 0.5f), nullptr);
    tree.CreateProxy(Box(3, 5, 4, 6), nullptr);

    b2RayCastInput input{b2Vec2(0, 0), b2Vec2(400, 0), 1.0f};

    RayCollector stop;
    stop.tree = &tree;
    tree.RayCast(&stop, input);
    EXPECT_EQ(stop.calls.size(), 1u);

    RayCollector clip;
    clip.tree = &tree;
    clip.mode = 1;
    tree.RayCast(&clip, input);
    // The nearest box (fat lower x 0.9) is found, and once a hit clipped the
    // ray no box beyond it is reported.
    EXPECT_NEAR(clip.nearest, 0.9f / 400.0f, 1e-6f);
    for (size_t i = 1; i < clip.calls.size(); ++i) {
        const float reach = clip.calls[i].maxFraction * 400.0f;
        EXPECT_LE(tree.GetFatAABB(clip.calls[i].id).lowerBound.x, reach + 1e-3f);
        EXPECT_LE(clip.calls[i].maxFraction, clip.calls[i - 1].maxFraction);
    }
    EXPECT_LT(clip.calls.size(), 5u);

    // Every box on the ray is reported when the callback keeps the fraction.
    struct Keep {
        float RayCastCallback(const b2RayCastInput& in, int) { ++count; return in.maxFraction; }
        int count = 0;
    } keep;
    tree.RayCast(&keep, input);
    EXPECT_EQ(keep.count, 300);
}
