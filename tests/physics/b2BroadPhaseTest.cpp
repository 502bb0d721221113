#include "physics/b2BroadPhase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Lcg {
    std::uint32_t state;
    float Next(float lo, float hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
    int NextInt(int n) { return static_cast<int>(Next(0.0f, 1.0f) * n) % n; }
};

b2AABB Box(float x, float y, float w, float h)
{
    b2AABB aabb;
    aabb.lowerBound.Set(x, y);
    aabb.upperBound.Set(x + w, y + h);
    return aabb;
}

// A proxy's user data points at its record.
struct Record {
    int proxyId = b2BroadPhase::e_nullProxy;
    b2AABB aabb;
    bool alive = false;
};

struct PairCollector {
    void AddPair(void* userDataA, void* userDataB)
    {
        // A freed proxy has no user data; record it so the check fails cleanly.
        const Record* a = static_cast<const Record*>(userDataA);
        const Record* b = static_cast<const Record*>(userDataB);
        pairs.emplace_back(a ? a->proxyId : -1, b ? b->proxyId : -1);
    }
    std::vector<std::pair<int, int>> pairs;
};

// Drives a broad phase and predicts its pairs by brute force over the fat
// boxes: every overlapping pair of which at least one proxy was buffered.
class BroadPhaseHarness {
public:
    explicit BroadPhaseHarness(int capacity) : m_records(capacity) {}

    void Create(int k, const b2AABB& aabb)
    {
        Record& r = m_records[k];
        r.aabb = aabb;
        r.proxyId = m_broadPhase.CreateProxy(aabb, &r);
        r.alive = true;
        m_moved.insert(r.proxyId);
        ++m_insertions;
    }

    void Move(int k, const b2AABB& aabb, const b2Vec2& displacement)
    {
        Record& r = m_records[k];
        const b2AABB before = m_broadPhase.GetFatAABB(r.proxyId);
        m_broadPhase.MoveProxy(r.proxyId, aabb, displacement);
        r.aabb = aabb;
        if (!(m_broadPhase.GetFatAABB(r.proxyId) == before)) {
            m_moved.insert(r.proxyId);
            ++m_insertions;
        }
        EXPECT_TRUE(m_broadPhase.GetFatAABB(r.proxyId).Contains(aabb));
    }

    void Destroy(int k)
    {
        Record& r = m_records[k];
        m_broadPhase.DestroyProxy(r.proxyId);
        m_moved.erase(r.proxyId);
        r.alive = false;
        r.proxyId = b2BroadPhase::e_nullProxy;
    }

    // Runs UpdatePairs and checks it against the prediction.
    void Check()
    {
        std::set<std::pair<int, int>> expected;
        for (const Record& a : m_records) {
            if (!a.alive)
                continue;
            for (const Record& b : m_records) {
                if (!b.alive || a.proxyId >= b.proxyId)
                    continue;
                if (!m_moved.count(a.proxyId) && !m_moved.count(b.proxyId))
                    continue;
                if (m_broadPhase.TestOverlap(a.proxyId, b.proxyId))
                    expected.insert({a.proxyId, b.proxyId});
            }
        }
        PairCollector collector;
        m_broadPhase.UpdatePairs(&collector);
        m_moved.clear();

        // Each pair once, in (A, B) order with A < B.
        ASSERT_TRUE(std::is_sorted(collector.pairs.begin(), collector.pairs.end()));
        ASSERT_TRUE(std::adjacent_find(collector.pairs.begin(), collector.pairs.end()) == collector.pairs.end());
        const std::set<std::pair<int, int>> reported(collector.pairs.begin(), collector.pairs.end());
        ASSERT_EQ(reported, expected);
        ASSERT_TRUE(m_broadPhase.GetTree().Validate());
        ++m_checks;
        m_pairCount += static_cast<int>(reported.size());
    }

    b2BroadPhase& BroadPhase() { return m_broadPhase; }
    Record& At(int k) { return m_records[k]; }
    int PairCount() const { return m_pairCount; }
    // Leaves created or re-inserted by a move.
    int Insertions() const { return m_insertions; }

private:
    b2BroadPhase m_broadPhase;
    std::vector<Record> m_records;
    std::set<int> m_moved;
    int m_checks = 0;
    int m_pairCount = 0;
    int m_insertions = 0;
};

} // namespace

TEST(b2BroadPhase, RandomBoxesMovesAndRemovalsMatchBruteForce)
{
    const int n = 300;
    BroadPhaseHarness h(n);
    Lcg rng{2024u};
    for (int k = 0; k < n; ++k)
        h.Create(k, Box(rng.Next(0, 50), rng.Next(0, 50), rng.Next(0.2f, 3), rng.Next(0.2f, 3)));
    ASSERT_NO_FATAL_FAILURE(h.Check());
    EXPECT_EQ(h.BroadPhase().GetProxyCount(), n);

    for (int step = 0; step < 30; ++step) {
        SCOPED_TRACE(step);
        for (int k = 0; k < n; ++k) {
            Record& r = h.At(k);
            const int action = rng.NextInt(20);
            if (!r.alive) {
                if (action < 3)
                    h.Create(k, Box(rng.Next(0, 50), rng.Next(0, 50), rng.Next(0.2f, 3), rng.Next(0.2f, 3)));
                continue;
            }
            if (action == 0) {
                h.Destroy(k);
            } else if (action < 12) {
                // Small steps mostly stay inside the fat box; some jump.
                const float scale = action == 1 ? 10.0f : 0.15f;
                const b2Vec2 d(rng.Next(-scale, scale), rng.Next(-scale, scale));
                b2AABB moved = r.aabb;
                moved.lowerBound += d;
                moved.upperBound += d;
                h.Move(k, moved, d);
            }
        }
        ASSERT_NO_FATAL_FAILURE(h.Check());
    }
    EXPECT_GT(h.PairCount(), 100);
    // Only creations and moves insert leaves: nothing rebalances the tree.
    EXPECT_EQ(h.BroadPhase().GetTree().GetInsertionCount(), h.Insertions());
}

TEST(b2BroadPhase, SortedInsertionOf2000BoxesMatchesBruteForce)
{
    const int n = 2000;
    BroadPhaseHarness h(n);
    // Sorted by x, overlapping their neighbours: the tree degenerates into a
    // chain far deeper than any fixed traversal stack.
    for (int k = 0; k < n; ++k)
        h.Create(k, Box(0.5f * k, (k % 3) * 0.3f, 0.8f, 0.5f));
    EXPECT_GT(h.BroadPhase().ComputeHeight(), 500);
    ASSERT_NO_FATAL_FAILURE(h.Check());
    EXPECT_GT(h.PairCount(), n);

    // Move every box a little to the right (some re-insert), then check again.
    for (int step = 0; step < 3; ++step) {
        for (int k = 0; k < n; ++k) {
            b2AABB moved = h.At(k).aabb;
            const b2Vec2 d(0.07f, 0.0f);
            moved.lowerBound += d;
            moved.upperBound += d;
            h.Move(k, moved, d);
        }
        ASSERT_NO_FATAL_FAILURE(h.Check());
    }
}

TEST(b2BroadPhase, BufferedMovesAndWithdrawals)
{
    BroadPhaseHarness h(4);
    // Created and destroyed before the update: no pair.
    h.Create(0, Box(0, 0, 1, 1));
    h.Create(1, Box(0.5f, 0.5f, 1, 1));
    h.Destroy(1);
    ASSERT_NO_FATAL_FAILURE(h.Check());

    // Both overlapping proxies moved: one pair, not two.
    h.Create(1, Box(0.5f, 0.5f, 1, 1));
    h.Move(0, Box(5, 0, 1, 1), b2Vec2(5, 0));
    h.Move(0, Box(0.4f, 0.4f, 1, 1), b2Vec2(-4.6f, 0.4f));
    ASSERT_NO_FATAL_FAILURE(h.Check());
    EXPECT_EQ(h.PairCount(), 1);

    // Moved twice (buffered twice), then destroyed: no stale entry may pair.
    h.Create(2, Box(0.2f, 0.2f, 1, 1));
    h.Move(2, Box(3, 3, 1, 1), b2Vec2(3, 3));
    h.Move(2, Box(0.3f, 0.3f, 1, 1), b2Vec2(-3, -3));
    h.Destroy(2);
    ASSERT_NO_FATAL_FAILURE(h.Check());
    EXPECT_EQ(h.PairCount(), 1);
    EXPECT_EQ(h.BroadPhase().GetProxyCount(), 2);

    // A small step inside the fat box buffers nothing and reports nothing.
    h.Move(0, Box(0.45f, 0.4f, 1, 1), b2Vec2(0.05f, 0));
    ASSERT_NO_FATAL_FAILURE(h.Check());
    EXPECT_EQ(h.PairCount(), 1);

    // Destroying an id twice changes nothing.
    const int id = h.At(1).proxyId;
    h.Destroy(1);
    h.BroadPhase().DestroyProxy(id);
    EXPECT_EQ(h.BroadPhase().GetProxyCount(), 1);
}

TEST(b2BroadPhase, TouchingFatBoxesOverlap)
{
    b2BroadPhase bp;
    const int a = bp.CreateProxy(Box(0, 0, 1, 1), nullptr);
    const int b = bp.CreateProxy(Box(1.2f, 0, 1, 1), nullptr);  // fat boxes meet at x = 1.1
    const int c = bp.CreateProxy(Box(2.5f, 0, 1, 1), nullptr);
    EXPECT_TRUE(bp.TestOverlap(a, b));
    EXPECT_FALSE(bp.TestOverlap(a, c));
}

TEST(b2BroadPhase, QueryAndRayCastForwardToTheTree)
{
    b2BroadPhase bp;
    for (int i = 0; i < 10; ++i)
        bp.CreateProxy(Box(float(i) * 2, 0, 1, 1), nullptr);
    struct Stop {
        bool QueryCallback(int) { return ++count < 3; }
        float RayCastCallback(const b2RayCastInput&, int) { ++count; return 0.0f; }
        int count = 0;
    };
    Stop query;
    bp.Query(&query, Box(-5, -5, 40, 10));
    EXPECT_EQ(query.count, 3);
    Stop ray;
    bp.RayCast(&ray, b2RayCastInput{b2Vec2(-1, 0.5f), b2Vec2(30, 0.5f), 1.0f});
    EXPECT_EQ(ray.count, 1);
}
