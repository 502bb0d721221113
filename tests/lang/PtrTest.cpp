/*
 * Checks the reference-counting handle against objects that count their own destruction through a
 * pointer to an outside counter. Each test builds handles, copies, moves or drops them, then
 * compares the object's reference count and the number of deletions. The counter lives in the
 * fixture, which outlasts the handles and objects local to a test body.
 */
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Counted : lang::Object
{
    explicit Counted(int* deletes) : deletes(deletes) {}
    ~Counted() override { ++*deletes; }
    int* deletes;
};

struct Derived : Counted
{
    using Counted::Counted;
};

struct Node : lang::Object
{
    explicit Node(int* deletes) : deletes(deletes) {}
    ~Node() override { ++*deletes; }
    lang::Ptr<Node> next;
    int* deletes;
};

class PtrTest : public ::testing::Test
{
protected:
    int deletes = 0;
};

TEST_F(PtrTest, LastReleaseDeletesExactlyOnce)
{
    Counted* raw = new Counted(&deletes);
    // A new object is owned by nobody; the first handle raises the count to 1.
    EXPECT_EQ(raw->referenceCount(), 0);
    {
        lang::Ptr<Counted> a(raw);
        EXPECT_EQ(raw->referenceCount(), 1);
        {
            lang::Ptr<Counted> b = a;
            lang::Ptr<Counted> c(b);
            EXPECT_EQ(raw->referenceCount(), 3);
        }
        EXPECT_EQ(raw->referenceCount(), 1);
        EXPECT_EQ(deletes, 0);
    }
    EXPECT_EQ(deletes, 1);
}

TEST_F(PtrTest, SelfAssignmentKeepsTheObject)
{
    lang::Ptr<Counted> p(new Counted(&deletes));
    lang::Ptr<Counted>& alias = p;
    p = alias;
    EXPECT_EQ(p->referenceCount(), 1);
    // Assigns the raw pointer that the handle already holds. Releasing first would take the count
    // from 1 to 0 and delete the object before it is taken again.
    p = p.get();
    EXPECT_EQ(p->referenceCount(), 1);
    EXPECT_EQ(deletes, 0);
    p.reset();
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(p.get(), nullptr);
}

// The new target is taken before the old one goes, so a pointer that only the
// old target keeps alive survives the assignment.
TEST_F(PtrTest, AssigningWhatOnlyTheOldTargetHolds)
{
    lang::Ptr<Node> head(new Node(&deletes));
    head->next = new Node(&deletes);
    head->next->next = new Node(&deletes);
    // The first node dies here and its next handle with it, so the second node lives on through
    // head alone.
    head = head->next;
    EXPECT_EQ(deletes, 1);
    // The same step with a raw pointer, which holds no reference of its own while the second node
    // is being deleted.
    head = head->next.get();
    EXPECT_EQ(deletes, 2);
    EXPECT_EQ(head->referenceCount(), 1);
    head = nullptr;
    EXPECT_EQ(deletes, 3);
}

TEST_F(PtrTest, CopiedObjectStartsUnshared)
{
    lang::Ptr<Counted> p(new Counted(&deletes));
    lang::Ptr<Counted> q = p;
    // The count belongs to the object's identity and is not copied: p and q make it 2 on the
    // source, while no handle refers to the copy.
    Counted copy(*p);
    EXPECT_EQ(copy.referenceCount(), 0);
    Counted assigned(&deletes);
    assigned = *p;
    EXPECT_EQ(assigned.referenceCount(), 0);
    EXPECT_EQ(p->referenceCount(), 2);
}

TEST_F(PtrTest, DeletesThroughTheVirtualDestructor)
{
    {
        lang::Ptr<lang::Object> base(new Derived(&deletes));
        lang::Ptr<Derived> derived(new Derived(&deletes));
        lang::Ptr<Counted> converted = derived;
        lang::Ptr<const Counted> constant = converted;
        // Derived, converted and constant share one object; base owns a separate one, hence two
        // deletions below.
        EXPECT_EQ(derived->referenceCount(), 3);
    }
    EXPECT_EQ(deletes, 2);
}

TEST_F(PtrTest, MoveTransfersWithoutCounting)
{
    lang::Ptr<Counted> a(new Counted(&deletes));
    lang::Ptr<Counted> b(std::move(a));
    EXPECT_EQ(b->referenceCount(), 1);
    lang::Ptr<Counted> c(new Counted(&deletes));
    c = std::move(b);
    // The object c held before is released by the move, while the moved one keeps its count of 1.
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(c->referenceCount(), 1);
}

TEST_F(PtrTest, HandlesInContainersAndComparisons)
{
    {
        std::vector<lang::Ptr<Counted>> list;
        std::map<std::string, lang::Ptr<Counted>> byName;
        lang::Ptr<Counted> p(new Counted(&deletes));
        for (int i = 0; i < 10; ++i)
            list.push_back(p);
        byName["x"] = p;
        // Ten handles in the vector, one in the map and p itself make 12; clearing the vector
        // leaves 2.
        EXPECT_EQ(p->referenceCount(), 12);
        EXPECT_TRUE(list[3] == p);
        EXPECT_TRUE(p != nullptr);
        EXPECT_FALSE(lang::Ptr<Counted>());
        list.clear();
        EXPECT_EQ(p->referenceCount(), 2);
    }
    EXPECT_EQ(deletes, 1);
}

// Handles to one object released on many threads free it exactly once.
TEST_F(PtrTest, CountIsSafeAcrossThreads)
{
    // Atomic because the last release, and so the destructor, may run on whichever thread comes
    // last.
    std::atomic<int> atomicDeletes{0};
    struct Shared : lang::Object
    {
        explicit Shared(std::atomic<int>* d) : d(d) {}
        ~Shared() override { ++*d; }
        std::atomic<int>* d;
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<std::thread> threads;
        {
            lang::Ptr<Shared> shared(new Shared(&atomicDeletes));
            for (int t = 0; t < 4; ++t) {
                // Each closure owns a handle, so the object outlives the block's own handle even
                // if that goes while threads are still running.
                threads.emplace_back([copy = shared]() mutable {
                    for (int i = 0; i < 2000; ++i) {
                        lang::Ptr<Shared> local = copy;
                        local = nullptr;
                    }
                });
            }
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    // One object per round, each deleted once.
    EXPECT_EQ(atomicDeletes.load(), 20);
}

} // namespace
