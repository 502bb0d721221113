#pragma once

#include "physics/b2Collision.h"
#include "physics/b2GrowableStack.h"

constexpr int b2_nullNode = -1;

// A node of the tree. Only leaves carry proxies; inner nodes have null user
// data and a box that holds their children's boxes (their union when made
// or grown; a removal below leaves the boxes above it as they were).
struct b2DynamicTreeNode {
    bool IsLeaf() const { return child1 == b2_nullNode; }

    b2AABB aabb;      // fat box for leaves
    void* userData;
    int parent;       // while the node is free: the next free node
    int child1;
    int child2;
};

// Binary tree of fat boxes for the broad phase. A leaf's box is the proxy's
// box grown by b2_aabbExtension (and by the predicted motion when moved), so a
// slowly moving proxy does not have to be re-inserted every step. Nodes live
// in one growable array indexed by int with a free list; ids survive growth.
//
// Traversals keep their pending nodes on a stack that grows as needed, so a
// deep (unbalanced) tree is searched completely.
class b2DynamicTree {
public:
    b2DynamicTree();
    ~b2DynamicTree();

    b2DynamicTree(const b2DynamicTree&) = delete;
    b2DynamicTree& operator=(const b2DynamicTree&) = delete;

    // Returns the new leaf's id; its box is aabb grown by b2_aabbExtension.
    int CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int proxyId);
    // Returns false and changes nothing while the leaf's fat box still contains
    // aabb; otherwise re-inserts the leaf with a new fat box that also covers
    // twice the displacement, and returns true.
    bool MoveProxy(int proxyId, const b2AABB& aabb, const b2Vec2& displacement);

    // Removes and re-inserts `iterations` leaves chosen by walking the bits of
    // a path counter from the root.
    void Rebalance(int iterations);

    void* GetUserData(int proxyId) const { return m_nodes[proxyId].userData; }
    const b2AABB& GetFatAABB(int proxyId) const { return m_nodes[proxyId].aabb; }

    // Height of the tree (0 when empty, 1 for a single leaf) and of a subtree.
    int ComputeHeight() const { return ComputeHeight(m_root); }
    int ComputeHeight(int nodeId) const;

    // Reports every leaf whose fat box overlaps aabb to
    // bool T::QueryCallback(int proxyId); false ends the query at once.
    template <typename T>
    void Query(T* callback, const b2AABB& aabb) const;

    // Reports every leaf whose fat box the ray may cross to
    // float T::RayCastCallback(const b2RayCastInput& input, int proxyId), with
    // the current maximum fraction in input. 0 ends the ray cast; any other
    // value becomes the new maximum fraction.
    template <typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const;

    // True for the id of a leaf in use.
    bool IsProxy(int proxyId) const;

    int GetRoot() const { return m_root; }
    int GetNodeCount() const { return m_nodeCount; }
    int GetNodeCapacity() const { return m_nodeCapacity; }
    int GetInsertionCount() const { return m_insertionCount; }
    const b2DynamicTreeNode& GetNode(int nodeId) const { return m_nodes[nodeId]; }

    // Checks the structure: parent links, leaves and inner nodes, every inner
    // box enclosing its children, and that used and free nodes fill the array.
    bool Validate() const;

private:
    int AllocateNode();
    void FreeNode(int nodeId);

    void InsertLeaf(int leaf);
    void RemoveLeaf(int leaf);

    int m_root;
    b2DynamicTreeNode* m_nodes;
    int m_nodeCount;
    int m_nodeCapacity;
    int m_freeList;
    unsigned int m_path;  // bits choose the descent of Rebalance
    int m_insertionCount;
};

template <typename T>
void b2DynamicTree::Query(T* callback, const b2AABB& aabb) const
{
    b2GrowableStack<int, 128> stack;
    stack.Push(m_root);

    while (stack.GetCount() > 0) {
        const int nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;

        const b2DynamicTreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, aabb))
            continue;

        if (node->IsLeaf()) {
            if (!callback->QueryCallback(nodeId))
                return;
        } else {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}

template <typename T>
void b2DynamicTree::RayCast(T* callback, const b2RayCastInput& input) const
{
    const b2Vec2 p1 = input.p1;
    const b2Vec2 p2 = input.p2;
    b2Vec2 r = p2 - p1;
    r.Normalize();

    // v is perpendicular to the segment; |v . (p1 - c)| - |v| . h > 0 means
    // the box (centre c, half-extents h) lies wholly on one side of the line.
    const b2Vec2 v = b2Cross(1.0f, r);
    const b2Vec2 abs_v = b2Abs(v);

    float maxFraction = input.maxFraction;

    b2AABB segmentAABB;
    {
        const b2Vec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = b2Min(p1, t);
        segmentAABB.upperBound = b2Max(p1, t);
    }

    b2GrowableStack<int, 128> stack;
    stack.Push(m_root);

    while (stack.GetCount() > 0) {
        const int nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;

        const b2DynamicTreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, segmentAABB))
            continue;

        const b2Vec2 c = node->aabb.GetCenter();
        const b2Vec2 h = node->aabb.GetExtents();
        const float separation = b2Abs(b2Dot(v, p1 - c)) - b2Dot(abs_v, h);
        if (separation > 0.0f)
            continue;

        if (node->IsLeaf()) {
            b2RayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            subInput.maxFraction = maxFraction;

            const float value = callback->RayCastCallback(subInput, nodeId);
            if (value == 0.0f)
                return;

            maxFraction = value;
            const b2Vec2 t = p1 + maxFraction * (p2 - p1);
            segmentAABB.lowerBound = b2Min(p1, t);
            segmentAABB.upperBound = b2Max(p1, t);
        } else {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}
