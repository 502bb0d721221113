// The collision table on its own, without a host: its cells and the scope
// that ignores new contacts.

#include "collision/CollisionTable.h"
#include "objects/GameObjects.h"
#include "scene/Camera.h"

#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

// Members are built in this order and destroyed in reverse: the objects take the Lua state and the
// camera, and the table takes the objects, so each has to come after what it uses.
class CollisionTableTest : public ::testing::Test
{
protected:
    lua::LuaState m_state;
    Camera m_camera;
    GameObjects m_objects{lua::LuaTable(&m_state), m_camera, nullptr};
    CollisionTable m_table{m_objects};
};

struct Counter
{
    int begins = 0;
    void begin(b2Contact*) { ++begins; }
};

} // namespace

TEST_F(CollisionTableTest, ACellIsWrittenForBothOrdersOfItsClasses)
{
    struct Case
    {
        ColliderType a, b;
    };
    // The last pair is a class with itself, where both orders name the same cell.
    for (const Case c : {Case{COLLIDER_VORP, COLLIDER_SPINNER}, Case{COLLIDER_DROWNABLE, COLLIDER_BLOCK},
                         Case{COLLIDER_VORP_BULLET, COLLIDER_VORP_BULLET}}) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        EXPECT_TRUE(m_table.doesCollide(c.a, c.b));
        // Written in one order and read in both, then set back through the other order. A table
        // that stored only the order given would fail the second read for the mixed pairs.
        m_table.setDoesCollide(c.a, c.b, false);
        EXPECT_FALSE(m_table.doesCollide(c.a, c.b));
        EXPECT_FALSE(m_table.doesCollide(c.b, c.a));
        m_table.setDoesCollide(c.b, c.a, true);
        EXPECT_TRUE(m_table.doesCollide(c.a, c.b));
    }
}

TEST_F(CollisionTableTest, ClassesOutsideTheTableHaveNoCellAndAlwaysCollide)
{
    Counter counter;
    // Just below the range, just past it, and far past it. Such a write must be dropped and not
    // land in some other cell, which the loop over all pairs below would show.
    for (const ColliderType outside : {-1, COLLIDER_COUNT, 99}) {
        SCOPED_TRACE(outside);
        m_table.setDoesCollide(outside, COLLIDER_BLOCK, false);
        m_table.setDoesCollide(COLLIDER_BLOCK, outside, false);
        m_table.setBeginContactHandler(outside, COLLIDER_BLOCK,
                                       CollisionTable::ContactHandler(&counter, &Counter::begin));
        EXPECT_TRUE(m_table.doesCollide(outside, COLLIDER_BLOCK));
        EXPECT_TRUE(m_table.doesCollide(COLLIDER_BLOCK, outside));
    }
    // Nothing of those calls reached a cell of the table.
    for (ColliderType a = 0; a < COLLIDER_COUNT; ++a)
        for (ColliderType b = 0; b < COLLIDER_COUNT; ++b)
            EXPECT_TRUE(m_table.doesCollide(a, b)) << a << " " << b;
}

TEST_F(CollisionTableTest, ContactsAreIgnoredForTheScopeHoweverItEnds)
{
    EXPECT_FALSE(m_table.contactsIgnored());
    {
        // The object needs a name: an unnamed temporary would be destroyed at the end of its
        // statement, and the scope with it.
        const CollisionTable::IgnoredContacts ignoring(m_table);
        EXPECT_TRUE(m_table.contactsIgnored());
    }
    EXPECT_FALSE(m_table.contactsIgnored());
    try {
        const CollisionTable::IgnoredContacts ignoring(m_table);
        EXPECT_TRUE(m_table.contactsIgnored());
        // Stack unwinding destroys the scope object on the way to the handler, so contacts count
        // again after a failure too.
        throw std::runtime_error("level failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(m_table.contactsIgnored());
}
