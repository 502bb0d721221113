#pragma once

#include "objects/GameObject.h"
#include "lang/FastDelegate.h"
#include "physics/b2WorldCallbacks.h"

#include <exception>

class b2Contact;
class b2Fixture;
class GameObjects;
struct b2Manifold;

// Which classes of objects meet and what runs when they do: a cell for every
// pair of the six classes with its doesCollide and its begin, end and
// pre-solve handlers. It is the world's contact filter and contact listener
// (the host sets it on the world), keeps what a handler raised inside a world
// step until the step is over, and owns the flag that makes new contacts do
// nothing while a level loads.
class CollisionTable : public b2ContactFilter, public b2ContactListener
{
public:
    typedef lang::FastDelegate1<b2Contact*, void> ContactHandler;
    typedef lang::FastDelegate2<b2Contact*, const b2Manifold*, void> PreSolveHandler;

    // objects tells whether the world is stepping. Every cell collides and
    // has no handlers.
    explicit CollisionTable(const GameObjects& objects);

    CollisionTable(const CollisionTable&) = delete;
    CollisionTable& operator=(const CollisionTable&) = delete;

    // Each writes cell [a][b] and cell [b][a]; classes outside 0 to 5 are
    // ignored.
    void setDoesCollide(ColliderType a, ColliderType b, bool collide);
    void setBeginContactHandler(ColliderType a, ColliderType b, ContactHandler handler);
    void setEndContactHandler(ColliderType a, ColliderType b, ContactHandler handler);
    void setPreSolveHandler(ColliderType a, ColliderType b, PreSolveHandler handler);
    // The game's table: which classes meet, and firstTouch (the damage rule)
    // for every pair on contact begin.
    void setupCollisionTable(ContactHandler firstTouch);
    // The cell's doesCollide; true for a class outside 0 to 5, which has no
    // cell (its objects collide by their collides flags alone).
    bool doesCollide(ColliderType a, ColliderType b) const;

    // b2ContactFilter: fixtures without an object collide as the engine
    // decides; two objects by their classes' cell and their collides flags.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    bool RayCollide(void* userData, b2Fixture* fixture) override;
    // b2ContactListener: the handlers of the pair's cell.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // Throws, once, what a contact handler raised during the last world step
    // (the world's step check calls it after the step).
    void rethrowContactFailure();

    // Set while a level loads: new contacts then do nothing.
    bool contactsIgnored() const { return m_contactsIgnored; }
    // Ignores new contacts while it lives, however its scope ends.
    class IgnoredContacts
    {
    public:
        explicit IgnoredContacts(CollisionTable& table) : m_table(table) { m_table.m_contactsIgnored = true; }
        ~IgnoredContacts() { m_table.m_contactsIgnored = false; }
        IgnoredContacts(const IgnoredContacts&) = delete;
        IgnoredContacts& operator=(const IgnoredContacts&) = delete;

    private:
        CollisionTable& m_table;
    };

private:
    struct CollisionCell
    {
        bool doesCollide = true;
        ContactHandler beginHandler;
        ContactHandler endHandler;
        PreSolveHandler preSolveHandler;
    };
    // The cell of two classes, or null when either is outside 0 to 5.
    const CollisionCell* collisionCell(ColliderType a, ColliderType b) const;
    // The cell of the contact's two objects; null when a fixture has no
    // object or a class has no cell.
    const CollisionCell* contactCell(const b2Contact* contact) const;
    // Writes field of cell [a][b] and of cell [b][a].
    template <class T> void setBoth(ColliderType a, ColliderType b, T CollisionCell::*field, const T& value);
    template <class F> void runContactHandler(F&& handler);

    const GameObjects& m_objects;
    CollisionCell m_cells[COLLIDER_COUNT][COLLIDER_COUNT];
    bool m_contactsIgnored = false;
    // What a contact handler raised inside the running step.
    std::exception_ptr m_contactFailure;
};
