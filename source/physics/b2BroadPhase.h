#pragma once

#include "physics/b2DynamicTree.h"

#include <algorithm>

struct b2Pair {
    int proxyIdA;  // the smaller id
    int proxyIdB;  // the larger id
};

// Orders pairs by proxy id A, then by proxy id B.
inline bool b2PairLessThan(const b2Pair& pair1, const b2Pair& pair2)
{
    if (pair1.proxyIdA < pair2.proxyIdA)
        return true;
    if (pair1.proxyIdA == pair2.proxyIdA)
        return pair1.proxyIdB < pair2.proxyIdB;
    return false;
}

// Finds the pairs of proxies whose fat boxes overlap. Proxies that were
// created or re-inserted since the last UpdatePairs sit in the move buffer;
// only they are queried, and each overlapping pair is reported once.
class b2BroadPhase {
public:
    enum { e_nullProxy = -1 };

    b2BroadPhase();
    ~b2BroadPhase();

    b2BroadPhase(const b2BroadPhase&) = delete;
    b2BroadPhase& operator=(const b2BroadPhase&) = delete;

    int CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int proxyId);
    // displacement is the motion over the step (the body origin's).
    void MoveProxy(int proxyId, const b2AABB& aabb, const b2Vec2& displacement);

    void BufferMove(int proxyId);
    // Withdraws every entry of the id from the move buffer.
    void UnBufferMove(int proxyId);

    const b2AABB& GetFatAABB(int proxyId) const { return m_tree.GetFatAABB(proxyId); }
    void* GetUserData(int proxyId) const { return m_tree.GetUserData(proxyId); }
    // Touching boxes overlap.
    bool TestOverlap(int proxyIdA, int proxyIdB) const
    {
        return b2TestOverlap(m_tree.GetFatAABB(proxyIdA), m_tree.GetFatAABB(proxyIdB));
    }
    int GetProxyCount() const { return m_proxyCount; }
    int ComputeHeight() const { return m_tree.ComputeHeight(); }
    const b2DynamicTree& GetTree() const { return m_tree; }

    // Hands every new overlapping pair, in (id A, id B) order and each once, to
    // T::AddPair(void* userDataA, void* userDataB). Empties the move buffer.
    template <typename T>
    void UpdatePairs(T* callback);

    // See b2DynamicTree::Query and b2DynamicTree::RayCast.
    template <typename T>
    void Query(T* callback, const b2AABB& aabb) const
    {
        m_tree.Query(callback, aabb);
    }
    template <typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const
    {
        m_tree.RayCast(callback, input);
    }

    // The tree query's callback during UpdatePairs; always continues.
    bool QueryCallback(int proxyId);

private:
    b2DynamicTree m_tree;
    int m_proxyCount;

    int* m_moveBuffer;
    int m_moveCapacity;
    int m_moveCount;

    b2Pair* m_pairBuffer;
    int m_pairCapacity;
    int m_pairCount;

    int m_queryProxyId;
};

template <typename T>
void b2BroadPhase::UpdatePairs(T* callback)
{
    m_pairCount = 0;

    for (int i = 0; i < m_moveCount; ++i) {
        m_queryProxyId = m_moveBuffer[i];
        if (m_queryProxyId == e_nullProxy)
            continue;
        // The query does not change the tree, so the box reference stays valid.
        const b2AABB& fatAABB = m_tree.GetFatAABB(m_queryProxyId);
        m_tree.Query(this, fatAABB);
    }

    m_moveCount = 0;

    std::sort(m_pairBuffer, m_pairBuffer + m_pairCount, b2PairLessThan);

    int i = 0;
    while (i < m_pairCount) {
        const b2Pair* primaryPair = m_pairBuffer + i;
        void* userDataA = m_tree.GetUserData(primaryPair->proxyIdA);
        void* userDataB = m_tree.GetUserData(primaryPair->proxyIdB);
        callback->AddPair(userDataA, userDataB);
        ++i;

        // Both proxies of a pair may have moved: skip the duplicates.
        while (i < m_pairCount) {
            const b2Pair* pair = m_pairBuffer + i;
            if (pair->proxyIdA != primaryPair->proxyIdA || pair->proxyIdB != primaryPair->proxyIdB)
                break;
            ++i;
        }
    }
}
