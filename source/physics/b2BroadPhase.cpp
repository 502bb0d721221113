/*
 * Buffers the ids of created or re-inserted proxies and collects overlapping id pairs while the
 * tree is queried. CreateProxy and MoveProxy feed the move buffer; UpdatePairs later runs a tree
 * query for each live entry, and QueryCallback appends a pair for each other proxy reported. Both
 * arrays start at 16 entries and double when full, so a pointer into either must not be held
 * across an append.
 */
#include "physics/b2BroadPhase.h"

#include <cstring>

namespace {

constexpr int kInitialBufferCapacity = 16;

} // namespace

b2BroadPhase::b2BroadPhase()
    : m_proxyCount(0), m_moveCapacity(kInitialBufferCapacity), m_moveCount(0),
      m_pairCapacity(kInitialBufferCapacity), m_pairCount(0), m_queryProxyId(e_nullProxy)
{
    m_pairBuffer = static_cast<b2Pair*>(b2Alloc(m_pairCapacity * static_cast<int>(sizeof(b2Pair))));
    m_moveBuffer = static_cast<int*>(b2Alloc(m_moveCapacity * static_cast<int>(sizeof(int))));
}

b2BroadPhase::~b2BroadPhase()
{
    b2Free(m_moveBuffer);
    b2Free(m_pairBuffer);
}

int b2BroadPhase::CreateProxy(const b2AABB& aabb, void* userData)
{
    const int proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void b2BroadPhase::DestroyProxy(int proxyId)
{
    if (!m_tree.IsProxy(proxyId))
        return;
    // Every entry goes: a proxy moved twice before UpdatePairs is buffered
    // twice, and a stale entry would query a freed node.
    UnBufferMove(proxyId);
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void b2BroadPhase::MoveProxy(int proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    if (m_tree.MoveProxy(proxyId, aabb, displacement))
        BufferMove(proxyId);
}

void b2BroadPhase::BufferMove(int proxyId)
{
    if (m_moveCount == m_moveCapacity) {
        int* oldBuffer = m_moveBuffer;
        m_moveCapacity *= 2;
        m_moveBuffer = static_cast<int*>(b2Alloc(m_moveCapacity * static_cast<int>(sizeof(int))));
        std::memcpy(m_moveBuffer, oldBuffer, m_moveCount * sizeof(int));
        b2Free(oldBuffer);
    }
    m_moveBuffer[m_moveCount] = proxyId;
    ++m_moveCount;
}

void b2BroadPhase::UnBufferMove(int proxyId)
{
    // The slot is overwritten, not removed, so m_moveCount and the other slots stay as they are;
    // UpdatePairs skips the null entries.
    for (int i = 0; i < m_moveCount; ++i) {
        if (m_moveBuffer[i] == proxyId)
            m_moveBuffer[i] = e_nullProxy;
    }
}

bool b2BroadPhase::QueryCallback(int proxyId)
{
    // A proxy does not pair with itself.
    if (proxyId == m_queryProxyId)
        return true;

    if (m_pairCount == m_pairCapacity) {
        b2Pair* oldBuffer = m_pairBuffer;
        m_pairCapacity *= 2;
        m_pairBuffer = static_cast<b2Pair*>(b2Alloc(m_pairCapacity * static_cast<int>(sizeof(b2Pair))));
        std::memcpy(m_pairBuffer, oldBuffer, m_pairCount * sizeof(b2Pair));
        b2Free(oldBuffer);
    }

    // Smaller id first: proxies 3 and 7 give (3, 7) whichever was queried. The two copies then
    // sort next to each other, which the duplicate skip in UpdatePairs depends on.
    m_pairBuffer[m_pairCount].proxyIdA = b2Min(proxyId, m_queryProxyId);
    m_pairBuffer[m_pairCount].proxyIdB = b2Max(proxyId, m_queryProxyId);
    ++m_pairCount;
    return true;
}
