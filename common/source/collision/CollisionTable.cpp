#include "collision/CollisionTable.h"

#include "objects/GameObjects.h"
#include "physics/b2Contact.h"
#include "physics/b2Fixture.h"
#include "physics/b2World.h"

namespace
{

// Which classes meet: [first][second], symmetric. A Vorp passes through the
// passable Vorps, and spinners let bullets and drownables through.
const bool DOES_COLLIDE[COLLIDER_COUNT][COLLIDER_COUNT] = {
    // block vorp  pass   bullet drown  spinner
    {true, true, true, true, true, true},     // block
    {true, true, false, true, true, true},    // vorp
    {true, false, true, true, true, true},    // vorp passable
    {true, true, true, true, true, false},    // vorp bullet
    {true, true, true, true, true, false},    // drownable
    {true, true, true, false, false, true},   // spinner
};

} // namespace

CollisionTable::CollisionTable(const GameObjects& objects) : m_objects(objects) {}

// --- Table -------------------------------------------------------------------

const CollisionTable::CollisionCell* CollisionTable::collisionCell(ColliderType a, ColliderType b) const
{
    if (a < 0 || a >= COLLIDER_COUNT || b < 0 || b >= COLLIDER_COUNT)
        return nullptr;
    return &m_cells[a][b];
}

template <class T>
void CollisionTable::setBoth(ColliderType a, ColliderType b, T CollisionCell::*field, const T& value)
{
    if (!collisionCell(a, b))
        return;
    m_cells[a][b].*field = value;
    m_cells[b][a].*field = value;
}

void CollisionTable::setDoesCollide(ColliderType a, ColliderType b, bool collide)
{
    setBoth(a, b, &CollisionCell::doesCollide, collide);
}

void CollisionTable::setBeginContactHandler(ColliderType a, ColliderType b, ContactHandler handler)
{
    setBoth(a, b, &CollisionCell::beginHandler, handler);
}

void CollisionTable::setEndContactHandler(ColliderType a, ColliderType b, ContactHandler handler)
{
    setBoth(a, b, &CollisionCell::endHandler, handler);
}

void CollisionTable::setPreSolveHandler(ColliderType a, ColliderType b, PreSolveHandler handler)
{
    setBoth(a, b, &CollisionCell::preSolveHandler, handler);
}

void CollisionTable::setupCollisionTable(ContactHandler firstTouch)
{
    for (ColliderType a = 0; a < COLLIDER_COUNT; ++a) {
        for (ColliderType b = 0; b < COLLIDER_COUNT; ++b) {
            setDoesCollide(a, b, DOES_COLLIDE[a][b]);
            setBeginContactHandler(a, b, firstTouch);
        }
    }
}

bool CollisionTable::doesCollide(ColliderType a, ColliderType b) const
{
    const CollisionCell* cell = collisionCell(a, b);
    return !cell || cell->doesCollide;
}

// --- Engine callbacks --------------------------------------------------------

bool CollisionTable::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const GameObject* a = GameObject::fromFixture(fixtureA);
    const GameObject* b = GameObject::fromFixture(fixtureB);
    if (!a || !b)
        return true;
    return doesCollide(a->colliderType, b->colliderType) && a->collides && b->collides;
}

bool CollisionTable::RayCollide(void*, b2Fixture*)
{
    return false;
}

template <class F> void CollisionTable::runContactHandler(F&& handler)
{
    // Outside a step (a body destroyed between steps ends its contacts) the
    // error goes straight to the caller.
    if (!m_objects.world()->IsLocked()) {
        handler();
        return;
    }
    // Inside one it must not unwind through the engine, which would stay
    // locked with its contact lists half updated: it is kept, the step's
    // further handlers are skipped, and the step check throws it after the
    // step.
    if (m_contactFailure)
        return;
    try {
        handler();
    } catch (...) {
        m_contactFailure = std::current_exception();
    }
}

void CollisionTable::rethrowContactFailure()
{
    if (!m_contactFailure)
        return;
    std::exception_ptr failure = m_contactFailure;
    m_contactFailure = nullptr;
    std::rethrow_exception(failure);
}

const CollisionTable::CollisionCell* CollisionTable::contactCell(const b2Contact* contact) const
{
    const GameObject* a = GameObject::fromFixture(contact->GetFixtureA());
    const GameObject* b = GameObject::fromFixture(contact->GetFixtureB());
    if (!a || !b)
        return nullptr;
    return collisionCell(a->colliderType, b->colliderType);
}

void CollisionTable::BeginContact(b2Contact* contact)
{
    if (m_contactsIgnored)
        return;
    const CollisionCell* cell = contactCell(contact);
    if (cell && cell->beginHandler)
        runContactHandler([&] { cell->beginHandler(contact); });
}

void CollisionTable::EndContact(b2Contact* contact)
{
    const CollisionCell* cell = contactCell(contact);
    if (cell && cell->endHandler)
        runContactHandler([&] { cell->endHandler(contact); });
}

void CollisionTable::PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    const CollisionCell* cell = contactCell(contact);
    if (cell && cell->preSolveHandler)
        runContactHandler([&] { cell->preSolveHandler(contact, oldManifold); });
}
