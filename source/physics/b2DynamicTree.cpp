/*
 * Stores boxes in a binary tree whose nodes live in one growable array and refer to each other by
 * index. Leaves are the proxies handed to callers; inner nodes have two children and a box that
 * contains both. Creating, moving and rebalancing all go through InsertLeaf, which takes one inner
 * node from the free list, and RemoveLeaf, which gives one back. Unused nodes are chained through
 * their parent field. Growing the array moves the nodes, so indices survive an insertion but
 * pointers and references to nodes do not.
 */
#include "physics/b2DynamicTree.h"

#include <cstring>

namespace {

// Must be above zero: the constructor starts the free list at node 0, and growth works by
// doubling.
constexpr int kInitialCapacity = 16;
// child2 of a node on the free list, so a stale id is told from a leaf.
constexpr int kFreeMark = -2;

} // namespace

b2DynamicTree::b2DynamicTree()
    : m_root(b2_nullNode), m_nodeCount(0), m_nodeCapacity(kInitialCapacity), m_freeList(0), m_path(0),
      m_insertionCount(0)
{
    m_nodes = static_cast<b2DynamicTreeNode*>(b2Alloc(m_nodeCapacity * static_cast<int>(sizeof(b2DynamicTreeNode))));
    std::memset(static_cast<void*>(m_nodes), 0, m_nodeCapacity * sizeof(b2DynamicTreeNode));
    for (int i = 0; i < m_nodeCapacity; ++i) {
        // In a free node parent means the next free node, so the chain starts as 0, 1, 2 and so on
        // up to the last, which ends it.
        m_nodes[i].parent = i + 1 < m_nodeCapacity ? i + 1 : b2_nullNode;
        m_nodes[i].child1 = b2_nullNode;
        m_nodes[i].child2 = kFreeMark;
    }
}

// The node array is the tree's own allocation; the userData pointers are left to whoever supplied
// them.
b2DynamicTree::~b2DynamicTree()
{
    b2Free(m_nodes);
}

// Takes the head of the free list, growing the array first if the list is empty. The new node has
// no links and no userData, but its box is whatever was there before, so the caller must set it.
int b2DynamicTree::AllocateNode()
{
    if (m_freeList == b2_nullNode) {
        // Every node is in use: double the array and chain the new half.
        b2DynamicTreeNode* oldNodes = m_nodes;
        m_nodeCapacity *= 2;
        m_nodes = static_cast<b2DynamicTreeNode*>(b2Alloc(m_nodeCapacity * static_cast<int>(sizeof(b2DynamicTreeNode))));
        // An empty free list means m_nodeCount equals the old capacity, so this copies the whole
        // old array. With 16 nodes full, the capacity becomes 32 and nodes 16 to 31 form the new
        // chain.
        std::memcpy(static_cast<void*>(m_nodes), oldNodes, m_nodeCount * sizeof(b2DynamicTreeNode));
        b2Free(oldNodes);

        std::memset(static_cast<void*>(m_nodes + m_nodeCount), 0,
                    (m_nodeCapacity - m_nodeCount) * sizeof(b2DynamicTreeNode));
        for (int i = m_nodeCount; i < m_nodeCapacity; ++i) {
            m_nodes[i].parent = i + 1 < m_nodeCapacity ? i + 1 : b2_nullNode;
            m_nodes[i].child1 = b2_nullNode;
            m_nodes[i].child2 = kFreeMark;
        }
        m_freeList = m_nodeCount;
    }

    const int nodeId = m_freeList;
    // The link has to be read before parent is reset on the next line, or the rest of the free
    // list would be lost.
    m_freeList = m_nodes[nodeId].parent;
    m_nodes[nodeId].parent = b2_nullNode;
    m_nodes[nodeId].child1 = b2_nullNode;
    m_nodes[nodeId].child2 = b2_nullNode;
    m_nodes[nodeId].userData = nullptr;
    ++m_nodeCount;
    return nodeId;
}

// Only returns the node to the free list; it must already be out of the tree. The id goes to the
// head and is the next one handed out, so callers must forget it.
void b2DynamicTree::FreeNode(int nodeId)
{
    m_nodes[nodeId].parent = m_freeList;
    m_nodes[nodeId].child1 = b2_nullNode;
    m_nodes[nodeId].child2 = kFreeMark;
    m_nodes[nodeId].userData = nullptr;
    m_freeList = nodeId;
    --m_nodeCount;
}

// A leaf in use; guards the public operations against ids that were never
// handed out or were already destroyed.
bool b2DynamicTree::IsProxy(int proxyId) const
{
    return proxyId >= 0 && proxyId < m_nodeCapacity && m_nodes[proxyId].IsLeaf() &&
           m_nodes[proxyId].child2 != kFreeMark;
}

// The stored box is larger than the given one by the extension on every side, which lets small
// movements pass without touching the tree. If the extension were 0.1, a span of 0 to 1 would be
// kept as -0.1 to 1.1. The box must be set before InsertLeaf, which reads it to choose a place.
int b2DynamicTree::CreateProxy(const b2AABB& aabb, void* userData)
{
    const int proxyId = AllocateNode();
    const b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    m_nodes[proxyId].aabb.lowerBound = aabb.lowerBound - r;
    m_nodes[proxyId].aabb.upperBound = aabb.upperBound + r;
    m_nodes[proxyId].userData = userData;
    InsertLeaf(proxyId);
    return proxyId;
}

void b2DynamicTree::DestroyProxy(int proxyId)
{
    if (!IsProxy(proxyId))
        return;
    // Unlinking comes first because RemoveLeaf follows the leaf's parent index, which FreeNode
    // overwrites with a free-list link.
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

// Returns true only if the leaf was reinserted; false means either an invalid id or a box still
// inside the stored one. The id and userData stay the same.
bool b2DynamicTree::MoveProxy(int proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    if (!IsProxy(proxyId))
        return false;
    if (m_nodes[proxyId].aabb.Contains(aabb))
        return false;

    // This gives back as many nodes as InsertLeaf will take, so a move does not grow the array.
    RemoveLeaf(proxyId);

    b2AABB b = aabb;
    const b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    b.lowerBound = b.lowerBound - r;
    b.upperBound = b.upperBound + r;

    // Stretch the box in the direction of motion, predicting the next step.
    const b2Vec2 d = b2_aabbMultiplier * displacement;
    // Only the side facing the motion is pushed out. If the multiplier were 2, a displacement of
    // -0.5 in x would lower lowerBound.x by 1 and leave upperBound.x alone.
    if (d.x < 0.0f)
        b.lowerBound.x += d.x;
    else
        b.upperBound.x += d.x;
    if (d.y < 0.0f)
        b.lowerBound.y += d.y;
    else
        b.upperBound.y += d.y;

    m_nodes[proxyId].aabb = b;
    InsertLeaf(proxyId);
    return true;
}

// Pairs the leaf with an existing leaf under a new inner node. The leaf's box must be set and the
// leaf must not be linked in the tree.
void b2DynamicTree::InsertLeaf(int leaf)
{
    // Counts reinsertions by MoveProxy and Rebalance as well as new proxies.
    ++m_insertionCount;

    if (m_root == b2_nullNode) {
        m_root = leaf;
        m_nodes[m_root].parent = b2_nullNode;
        return;
    }

    // Descend towards the child whose centre is nearer (Manhattan distance);
    // ties go to child2.
    const b2AABB leafAABB = m_nodes[leaf].aabb;
    const b2Vec2 center = leafAABB.GetCenter();
    int sibling = m_root;
    while (!m_nodes[sibling].IsLeaf()) {
        const int child1 = m_nodes[sibling].child1;
        const int child2 = m_nodes[sibling].child2;
        const b2Vec2 delta1 = b2Abs(m_nodes[child1].aabb.GetCenter() - center);
        const b2Vec2 delta2 = b2Abs(m_nodes[child2].aabb.GetCenter() - center);
        const float norm1 = delta1.x + delta1.y;
        const float norm2 = delta2.x + delta2.y;
        // Centre offsets of (3, 4) and (5, 1) give 7 and 6, so the descent goes to child2.
        sibling = norm1 < norm2 ? child1 : child2;
    }

    // Read before allocating, and kept as an index. For the same reason leafAABB is a copy: a
    // reference into m_nodes could dangle after AllocateNode.
    const int oldParent = m_nodes[sibling].parent;
    const int newParent = AllocateNode();  // may move m_nodes
    m_nodes[newParent].parent = oldParent;
    m_nodes[newParent].userData = nullptr;
    m_nodes[newParent].aabb.Combine(leafAABB, m_nodes[sibling].aabb);
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;

    // The sibling was the root and sole node, so there are no ancestors to relink or grow.
    if (oldParent == b2_nullNode) {
        m_root = newParent;
        return;
    }
    if (m_nodes[oldParent].child1 == sibling)
        m_nodes[oldParent].child1 = newParent;
    else
        m_nodes[oldParent].child2 = newParent;

    // Grow the ancestors; one that already holds the grown child holds both.
    int below = newParent;
    int index = oldParent;
    while (index != b2_nullNode) {
        if (m_nodes[index].aabb.Contains(m_nodes[below].aabb))
            break;
        m_nodes[index].aabb.Combine(m_nodes[m_nodes[index].child1].aabb, m_nodes[m_nodes[index].child2].aabb);
        below = index;
        index = m_nodes[index].parent;
    }
}

// Unlinks the leaf and frees its parent, which would be left with one child. The leaf itself is
// not freed and keeps its box and userData, so it can go straight back into InsertLeaf.
void b2DynamicTree::RemoveLeaf(int leaf)
{
    // A leaf can be the root only when it is the sole node, so the tree is now empty.
    if (leaf == m_root) {
        m_root = b2_nullNode;
        return;
    }

    const int parent = m_nodes[leaf].parent;
    const int grandParent = m_nodes[parent].parent;
    const int sibling = m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;

    if (grandParent == b2_nullNode) {
        m_root = sibling;
        m_nodes[sibling].parent = b2_nullNode;
        FreeNode(parent);
        return;
    }

    // The sibling takes the parent's place.
    if (m_nodes[grandParent].child1 == parent)
        m_nodes[grandParent].child1 = sibling;
    else
        m_nodes[grandParent].child2 = sibling;
    m_nodes[sibling].parent = grandParent;
    FreeNode(parent);

    // Refit from the grandparent up, as far as the first ancestor whose old
    // box holds its new one. Removal only shrinks, so that is the grandparent:
    // the boxes above keep their size, and still hold their children.
    int index = grandParent;
    while (index != b2_nullNode) {
        const b2AABB oldAABB = m_nodes[index].aabb;
        m_nodes[index].aabb.Combine(m_nodes[m_nodes[index].child1].aabb, m_nodes[m_nodes[index].child2].aabb);
        if (oldAABB.Contains(m_nodes[index].aabb))
            break;
        index = m_nodes[index].parent;
    }
}

// Reinserts one leaf per iteration, so the cost can be spread over many calls while the tree
// adapts to where the boxes are now.
void b2DynamicTree::Rebalance(int iterations)
{
    if (m_root == b2_nullNode)
        return;

    for (int i = 0; i < iterations; ++i) {
        int node = m_root;
        unsigned int bit = 0;
        while (!m_nodes[node].IsLeaf()) {
            // The bits of m_path, lowest first, choose the turns: 5 (binary 101) goes child2,
            // child1, child2. Since m_path grows by one per pass, successive passes alternate
            // between the root's two sides. Below 32 levels the bits are used again.
            node = ((m_path >> bit) & 1u) == 0 ? m_nodes[node].child1 : m_nodes[node].child2;
            bit = (bit + 1) & 31u;
        }
        ++m_path;

        RemoveLeaf(node);
        InsertLeaf(node);
    }
}

// Iterative, so an unbalanced (chain-like) tree cannot exhaust the call stack.
int b2DynamicTree::ComputeHeight(int nodeId) const
{
    // An empty subtree has height 0, a single leaf 1, and a node with two leaves 2.
    if (nodeId == b2_nullNode)
        return 0;

    struct Entry {
        int node;
        int depth;
    };
    b2GrowableStack<Entry, 128> stack;
    stack.Push(Entry{nodeId, 1});
    int height = 0;
    while (stack.GetCount() > 0) {
        const Entry e = stack.Pop();
        if (e.depth > height)
            height = e.depth;
        const b2DynamicTreeNode& node = m_nodes[e.node];
        if (!node.IsLeaf()) {
            stack.Push(Entry{node.child1, e.depth + 1});
            stack.Push(Entry{node.child2, e.depth + 1});
        }
    }
    return height;
}

// Walks the tree and then the free list, returning false at the first broken rule. It changes
// nothing, and an empty tree is valid.
bool b2DynamicTree::Validate() const
{
    int reached = 0;
    if (m_root != b2_nullNode) {
        if (m_root < 0 || m_root >= m_nodeCapacity || m_nodes[m_root].parent != b2_nullNode)
            return false;
        b2GrowableStack<int, 128> stack;
        stack.Push(m_root);
        while (stack.GetCount() > 0) {
            const int index = stack.Pop();
            ++reached;
            // Also what ends the walk if links form a loop.
            if (reached > m_nodeCount)
                return false;  // a cycle or more nodes than counted
            const b2DynamicTreeNode& node = m_nodes[index];
            if (node.IsLeaf()) {
                if (node.child2 != b2_nullNode)
                    return false;  // a free node in the tree
                continue;
            }
            if (node.userData != nullptr)
                return false;
            const int children[2] = {node.child1, node.child2};
            for (const int child : children) {
                if (child < 0 || child >= m_nodeCapacity || m_nodes[child].parent != index)
                    return false;
                // Containment is all that is required, not an exact fit, because RemoveLeaf may
                // leave the higher boxes larger than their children need.
                if (!node.aabb.Contains(m_nodes[child].aabb))
                    return false;
                stack.Push(child);
            }
        }
    }
    if (reached != m_nodeCount)
        return false;

    int freeCount = 0;
    for (int index = m_freeList; index != b2_nullNode; index = m_nodes[index].parent) {
        // The range is tested before the node is read, and the count stops a free list that loops.
        if (index < 0 || index >= m_nodeCapacity || ++freeCount > m_nodeCapacity)
            return false;
        if (m_nodes[index].child2 != kFreeMark)
            return false;
    }
    // Every slot is either in the tree or free. Three leaves need two inner nodes, so at a
    // capacity of 16 that is 5 in use and 11 free.
    return m_nodeCount + freeCount == m_nodeCapacity;
}
