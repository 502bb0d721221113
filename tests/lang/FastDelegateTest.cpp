/*
 * Checks that delegates bind an object to a member function, call it on the right address and
 * compare by both. Handler supplies plain, const and virtual members, and Mixed has it as second
 * base so that binding must shift the pointer.
 */
#include "lang/FastDelegate.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct Left
{
    virtual ~Left() = default;
    int left = 1;
};

struct Handler
{
    virtual ~Handler() = default;
    int base = 100;
    int add(int a) { return base + a; }
    void store(const char* text, unsigned long length) { seen.assign(text, length); }
    bool progress(double a, double b, double c, double d) const { return a + b + c + d < base; }
    virtual int kind(int) { return 1; }
    std::string seen;
};

// Multiple inheritance moves the Handler part away from the object's start.
struct Mixed : Left, Handler
{
    int kind(int) override { return 2 + left; }
};

TEST(FastDelegate, EmptyUntilBound)
{
    lang::FastDelegate1<int, int> d;
    EXPECT_TRUE(d.empty());
    EXPECT_FALSE(d);
    EXPECT_TRUE(!d);
    Handler h;
    d.bind(&h, &Handler::add);
    EXPECT_FALSE(d.empty());
    EXPECT_EQ(d(5), 105);
    d.clear();
    EXPECT_TRUE(d.empty());
    EXPECT_TRUE(d == (lang::FastDelegate1<int, int>()));
}

TEST(FastDelegate, CallsMembersOfEveryArity)
{
    Handler h;
    lang::FastDelegate2<const char*, unsigned long> receive(&h, &Handler::store);
    receive("abcdef", 3);
    EXPECT_EQ(h.seen, "abc");

    lang::FastDelegate4<double, double, double, double, bool> progress = lang::makeDelegate(&h, &Handler::progress);
    EXPECT_TRUE(progress(1, 2, 3, 4));
    // The delegate refers to h itself and sees the change: the sum 10 is below 100 but not below
    // 5.
    h.base = 5;
    EXPECT_FALSE(progress(1, 2, 3, 4));

    const Handler& constant = h;
    lang::FastDelegate4<double, double, double, double, bool> fromConst(&constant, &Handler::progress);
    EXPECT_FALSE(fromConst(1, 2, 3, 4));
}

TEST(FastDelegate, AdjustsForBasesAndDispatchesVirtually)
{
    Mixed s;
    s.base = 7;
    // Handler::add must find base inside the Handler part, giving 7 + 1 = 8.
    lang::FastDelegate1<int, int> add(&s, &Handler::add);
    EXPECT_EQ(add(1), 8);
    lang::FastDelegate1<int, int> kind(&s, &Handler::kind);
    // The override gives 2 + 1 = 3, where Handler's own version would give 1.
    EXPECT_EQ(kind(0), 3);
    Handler* asBase = &s;
    EXPECT_EQ(lang::makeDelegate(asBase, &Handler::kind)(0), 3);
}

TEST(FastDelegate, EqualityAndCopies)
{
    Handler a, b;
    lang::FastDelegate1<int, int> da(&a, &Handler::add);
    lang::FastDelegate1<int, int> copy = da;
    EXPECT_TRUE(da == copy);
    typedef lang::FastDelegate1<int, int> IntDelegate;
    // Differs in the object only; the next line differs in the member only.
    EXPECT_TRUE(da != IntDelegate(&b, &Handler::add));
    EXPECT_TRUE(da != IntDelegate(&a, &Handler::kind));
    a.base = 0;
    // The copy calls the same object, so it uses the new base: 0 + 3.
    EXPECT_EQ(copy(3), 3);
}

} // namespace
