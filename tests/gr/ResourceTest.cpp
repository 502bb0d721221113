/*
 * Checks the small building blocks of gr: rectangle arithmetic, class ids, the lock guard, shader
 * parameter names and the exception type. Rectangles are compared as text through str, so a
 * failure prints all four edges at once. The lock tests drive ContextObject::Lock with a
 * StubTexture and read its counters, its reference count and its destroyed flag. Several tests
 * also pin enum values as plain numbers, so reordering an enum fails here even if the names still
 * match.
 */
#include "gr/ContextObject.h"
#include "gr/GraphicsException.h"
#include "gr/Rect.h"
#include "gr/Shader.h"
#include "ResourceStubs.h"
#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <string>

using namespace gr;
using grtest::StubTexture;

namespace
{

// Edges come out as left, top, right, bottom; the expected strings rely on that order.
std::string str(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + ","
        + std::to_string(r.bottom);
}

} // namespace

TEST(Rect, IntersectionUnionAndOverlap)
{
    // The two are disjoint. Intersection takes the larger left and top and the smaller right and
    // bottom, so left 20 ends up beyond right 10.
    const Rect a(0, 0, 10, 10), b(20, 20, 30, 30);
    EXPECT_EQ(str(a & b), "20,20,10,10"); // not normalised
    EXPECT_EQ(str(a | b), "0,0,30,30");
    Rect c = a;
    c &= Rect(5, -5, 15, 8);
    EXPECT_EQ(str(c), "5,0,10,8");
    c |= Rect(-1, 2, 3, 20);
    EXPECT_EQ(str(c), "-1,0,10,20");

    // Right and bottom edges are exclusive: sharing the edge at 10 is no overlap, while starting
    // at 9 is.
    EXPECT_FALSE(a.isOverlapping(Rect(10, 0, 20, 10)));
    EXPECT_TRUE(a.isOverlapping(Rect(9, 0, 20, 10)));
    EXPECT_FALSE(a.isOverlapping(Rect(0, 10, 10, 20)));
    EXPECT_FALSE(a.isOverlapping(b));

    EXPECT_EQ(str(Rect(640, 480)), "0,0,640,480");
    EXPECT_EQ(Rect(3, 4, 13, 24).width(), 10);
    EXPECT_EQ(Rect(3, 4, 13, 24).height(), 20);
    EXPECT_TRUE(Rect(1, 2, 3, 4) == Rect(1, 2, 3, 4));
    EXPECT_TRUE(Rect(1, 2, 3, 4) != Rect(1, 2, 3, 5));
    Rect d;
    // Each setter moves one edge only. If setLeft shifted the whole rectangle, right would no
    // longer be 7.
    d.setRight(7);
    d.setBottom(8);
    d.setLeft(1);
    d.setTop(2);
    EXPECT_EQ(str(d), "1,2,7,8");
}

TEST(Rect, Difference)
{
    struct Case
    {
        Rect other;
        const char* expected;
    };
    const Rect r(0, 0, 100, 100);
    // An edge of the other rectangle strictly between r's edges becomes r's opposite edge. In the
    // first case left 50 becomes the new right, while -10, 150 and 110 lie outside and change
    // nothing.
    const Case cases[] = {
        {Rect(50, -10, 150, 110), "0,0,50,100"},
        {Rect(-10, 50, 110, 150), "0,0,100,50"},
        {Rect(200, 200, 300, 300), "0,0,100,100"},
        {Rect(-10, -10, 30, 110), "30,0,100,100"},
        {Rect(-10, -10, 110, 40), "0,40,100,100"},
        {Rect(10, 10, 20, 20), "20,20,10,10"}, // strictly inside: inside out
        {Rect(0, 0, 100, 100), "0,0,100,100"}, // equal edges: strict tests
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(r.difference(c.other)), c.expected) << str(c.other);
    // difference returns a new rectangle and leaves its operand alone.
    EXPECT_EQ(str(r), "0,0,100,100");
}

TEST(ContextObject, ClassIds)
{
    lang::Ptr<ContextObject> objects[] = {new StubTexture, new grtest::StubImage, new grtest::StubPrimitive,
        new grtest::StubShader};
    const ContextObject::ClassId expected[] = {ContextObject::CLASSID_TEXTURE, ContextObject::CLASSID_IMAGE,
        ContextObject::CLASSID_PRIMITIVE, ContextObject::CLASSID_SHADER};
    // Same order as the objects array: texture, image, primitive, shader.
    const int values[] = {2, 4, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(objects[i]->classId(), expected[i]);
        EXPECT_EQ(objects[i]->classId(), values[i]);
        // Nothing has locked these objects, yet a fresh one reports 3, the value of
        // LOCK_READWRITE.
        EXPECT_EQ(objects[i]->locked(), 3);
    }
    EXPECT_EQ(grtest::StubImage().getTexture(), nullptr);
    EXPECT_EQ(ContextObject::LOCK_READ, 1);
    EXPECT_EQ(ContextObject::LOCK_READWRITE, 3);
}

TEST(ContextObject, LockGuardLocksOnceAndKeepsTheObjectAlive)
{
    bool destroyed = false;
    StubTexture* texture = new StubTexture;
    texture->destroyed = &destroyed;
    lang::Ptr<Texture> holder = texture;
    {
        ContextObject::Lock lock(texture, ContextObject::LOCK_READ);
        EXPECT_EQ(texture->locks, 1);
        EXPECT_EQ(texture->unlocks, 0);
        // One reference belongs to holder and one to the guard.
        EXPECT_EQ(texture->referenceCount(), 2);
        holder = nullptr; // the guard still holds it
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(texture->unlocks, 0);
    }
    // The guard held the last reference, so leaving the scope deleted the texture. The raw pointer
    // now dangles, which is why only the outside flag is read.
    EXPECT_TRUE(destroyed);
}

TEST(ContextObject, LockGuardEdgeCases)
{
    // Null: nothing happens.
    { ContextObject::Lock lock(nullptr, ContextObject::LOCK_WRITE); }

    // An object no handle holds stays with its owner.
    {
        bool destroyed = false;
        // Lives on the stack with no handle, so dropping the guard's reference must not delete it.
        StubTexture owned;
        owned.destroyed = &destroyed;
        { ContextObject::Lock lock(&owned, ContextObject::LOCK_READ); }
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(owned.locks, 1);
        EXPECT_EQ(owned.unlocks, 1);
        // Detaches the flag, so the destructor at the end of the scope skips its write.
        owned.destroyed = nullptr;
    }

    // A throwing lock releases the reference and is not unlocked.
    lang::Ptr<StubTexture> texture = new StubTexture;
    texture->throwOnLock = true;
    // When a constructor throws, the destructor of that object does not run. The guard's
    // constructor therefore has to give back its reference itself, leaving only the one held by
    // texture.
    EXPECT_THROW(ContextObject::Lock(texture, ContextObject::LOCK_WRITE), lang::Exception);
    EXPECT_EQ(texture->referenceCount(), 1);
    EXPECT_EQ(texture->unlocks, 0);
}

TEST(Shader, ParameterNames)
{
    EXPECT_EQ(Shader::toParamType("PROJTM"), Shader::PROJTM);
    EXPECT_EQ(Shader::toParamType("PROJTM"), 6);
    // Lookup is case-sensitive, and an unknown name yields NONE instead of an error.
    EXPECT_EQ(Shader::toParamType("projtm"), Shader::NONE);
    EXPECT_EQ(Shader::toParamType("ALPHA_FACTOR"), Shader::NONE);
    EXPECT_STREQ(Shader::toString(Shader::LIGHTC7), "LIGHTC7");
    EXPECT_STREQ(Shader::toString(static_cast<Shader::ParamType>(25)), "LIGHTC7");
    // Ties the name table to the enum: each name must map back to its own index, so a misplaced or
    // duplicate entry fails.
    for (int i = 0; i < Shader::PARAM_COUNT; ++i)
        EXPECT_EQ(Shader::toParamType(PARAM_NAMES[i]), i) << PARAM_NAMES[i];
    EXPECT_EQ(Shader::SORT_OUTSIDEIN, 4);
    EXPECT_EQ(Primitive::PRIM_TRIANGLEFAN, 5);
}

TEST(GraphicsException, IsALangExceptionWithItsMessage)
{
    try {
        throw GraphicsException(lang::Format("Texture too large: {0} x {1}", 8192, 4096));
    } catch (const lang::Exception& e) {
        // Caught by reference to the base class, so the object keeps its dynamic type and the cast
        // below can succeed.
        EXPECT_STREQ(e.what(), "Texture too large: 8192 x 4096");
        EXPECT_NE(dynamic_cast<const GraphicsException*>(&e), nullptr);
    }
}
