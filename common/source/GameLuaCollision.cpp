/*
 * Decides which bodies meet and turns a first touch into damage, score and script calls. The
 * physics engine asks ShouldCollide about a pair of fixtures, then reports contacts; each report
 * looks up the cell for the two collider types and runs that cell's handler through
 * runContactHandler. setupCollisionTable installs basicBeginContact for every pair, which sorts a
 * touch into Vorp against Vorp, Vorp against block or block against block. An exception raised by
 * a handler during a step waits in m_contactFailure until rethrowContactFailure passes it on.
 */
#include "GameLua.h"

#include "objects/GameObject.h"
#include "physics/b2Body.h"
#include "physics/b2Contact.h"
#include "physics/b2Fixture.h"
#include "physics/b2World.h"

#include <algorithm>
#include <cmath>
#include <exception>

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

const float VORP_DAMAGE_DIVISOR = 10.0f;
const float BLOCK_IMPULSE_FACTOR = 0.1f;
// Negative because it multiplies the strength left after a break, which is 0 or below, so the
// product is never below 0.
const float LEGACY_VELOCITY_FACTOR = -17.5f;
const float SCORE_PER_DAMAGE = 10.0f;

// A passable Vorp does not count here, so the damage rule treats it as a block.
bool onVorpSide(ColliderType type)
{
    return type == COLLIDER_VORP || type == COLLIDER_VORP_BULLET;
}

// The multiplier for material in a damage-factor subtable: 1 unless it holds
// a number there.
float multiplier(const lua::LuaTable& factors, const std::string& material)
{
    return factors.isNumber(material) ? factors.getNumber(material) : 1.0f;
}

// What the Vorp keeps of its velocity after breaking a block: the rule's
// factor, capped at 1. Without a momentum to divide by (damage 0, a Vorp of
// no mass) it keeps all of it, and no infinity or NaN reaches its body.
float keptVelocity(float numerator, float denominator)
{
    if (denominator == 0.0f)
        return 1.0f;
    // Only the upper end is capped: 30 / 20 gives 1 and 5 / 20 gives 0.25, while a negative
    // quotient stays negative and would reverse the velocity.
    const float factor = std::min(1.0f, numerator / denominator);
    return std::isfinite(factor) ? factor : 1.0f;
}

} // namespace

// --- Table -------------------------------------------------------------------

const GameLua::CollisionCell* GameLua::collisionCell(ColliderType a, ColliderType b) const
{
    // The types index the array directly, so both are checked first. On null the setters do
    // nothing and doesCollide answers yes.
    if (a < 0 || a >= COLLIDER_COUNT || b < 0 || b >= COLLIDER_COUNT)
        return nullptr;
    return &m_collisionTable[a][b];
}

// Writes both orders of the pair, because the engine may hand over the two fixtures either way
// round and lookups use the order they are given.
void GameLua::setDoesCollide(ColliderType a, ColliderType b, bool collide)
{
    if (!collisionCell(a, b))
        return;
    m_collisionTable[a][b].doesCollide = collide;
    m_collisionTable[b][a].doesCollide = collide;
}

// One handler serves both orders, so it has to find out for itself which fixture is which, as
// basicBeginContact does.
void GameLua::setBeginContactHandler(ColliderType a, ColliderType b, ContactHandler handler)
{
    if (!collisionCell(a, b))
        return;
    m_collisionTable[a][b].beginHandler = handler;
    m_collisionTable[b][a].beginHandler = handler;
}

void GameLua::setEndContactHandler(ColliderType a, ColliderType b, ContactHandler handler)
{
    if (!collisionCell(a, b))
        return;
    m_collisionTable[a][b].endHandler = handler;
    m_collisionTable[b][a].endHandler = handler;
}

void GameLua::setPreSolveHandler(ColliderType a, ColliderType b, PreSolveHandler handler)
{
    if (!collisionCell(a, b))
        return;
    m_collisionTable[a][b].preSolveHandler = handler;
    m_collisionTable[b][a].preSolveHandler = handler;
}

// Each mixed pair is set twice, once from either order, and the later write wins: for block and
// vorp, [1][0] overrides [0][1]. Change both entries of DOES_COLLIDE together, or the one above
// the diagonal has no effect.
void GameLua::setupCollisionTable()
{
    for (ColliderType a = 0; a < COLLIDER_COUNT; ++a) {
        for (ColliderType b = 0; b < COLLIDER_COUNT; ++b) {
            setDoesCollide(a, b, DOES_COLLIDE[a][b]);
            setBeginContactHandler(a, b, ContactHandler(this, &GameLua::basicBeginContact));
        }
    }
}

bool GameLua::doesCollide(ColliderType a, ColliderType b) const
{
    const CollisionCell* cell = collisionCell(a, b);
    return !cell || cell->doesCollide;
}

// --- Engine callbacks --------------------------------------------------------

bool GameLua::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const GameObject* a = GameObject::fromFixture(fixtureA);
    const GameObject* b = GameObject::fromFixture(fixtureB);
    // A fixture without a game object collides with everything.
    if (!a || !b)
        return true;
    return doesCollide(a->colliderType, b->colliderType) && a->collides && b->collides;
}

bool GameLua::RayCollide(void*, b2Fixture*)
{
    return false;
}

template <class F> void GameLua::runContactHandler(F&& handler)
{
    // Outside a step (a body destroyed between steps ends its contacts) the
    // error goes straight to the caller.
    if (!m_gameObjects.world()->IsLocked()) {
        handler();
        return;
    }
    // Inside one it must not unwind through the engine, which would stay
    // locked with its contact lists half updated: it is kept, the step's
    // further handlers are skipped, and stepWorld throws it after the step.
    if (m_contactFailure)
        return;
    try {
        handler();
    } catch (...) {
        m_contactFailure = std::current_exception();
    }
}

void GameLua::rethrowContactFailure()
{
    if (!m_contactFailure)
        return;
    std::exception_ptr failure = m_contactFailure;
    // Cleared before the throw; a failure left in place would make runContactHandler skip the
    // handlers of every later step.
    m_contactFailure = nullptr;
    std::rethrow_exception(failure);
}

// A touch that begins while contacts are ignored is dropped, not queued. The engine reports a
// begin once per touch, so such a pair deals no damage until it parts and meets again.
void GameLua::BeginContact(b2Contact* contact)
{
    if (m_levels.contactsIgnored())
        return;
    const GameObject* a = GameObject::fromFixture(contact->GetFixtureA());
    const GameObject* b = GameObject::fromFixture(contact->GetFixtureB());
    if (!a || !b)
        return;
    const CollisionCell* cell = collisionCell(a->colliderType, b->colliderType);
    if (cell && cell->beginHandler)
        runContactHandler([&] { cell->beginHandler(contact); });
}

// Does not look at contactsIgnored, so a touch can end here whose begin was dropped.
void GameLua::EndContact(b2Contact* contact)
{
    const GameObject* a = GameObject::fromFixture(contact->GetFixtureA());
    const GameObject* b = GameObject::fromFixture(contact->GetFixtureB());
    if (!a || !b)
        return;
    const CollisionCell* cell = collisionCell(a->colliderType, b->colliderType);
    if (cell && cell->endHandler)
        runContactHandler([&] { cell->endHandler(contact); });
}

// Called inside the step, so a handler's failure is held back until the step is over. oldManifold
// is valid only during the call; a handler that needs it later must copy it.
void GameLua::PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    const GameObject* a = GameObject::fromFixture(contact->GetFixtureA());
    const GameObject* b = GameObject::fromFixture(contact->GetFixtureB());
    if (!a || !b)
        return;
    const CollisionCell* cell = collisionCell(a->colliderType, b->colliderType);
    if (cell && cell->preSolveHandler)
        runContactHandler([&] { cell->preSolveHandler(contact, oldManifold); });
}

// --- Damage rule -------------------------------------------------------------

void GameLua::basicBeginContact(b2Contact* contact)
{
    // Before the first level load there are no tables to work on.
    if (m_levels.contactsIgnored() || m_objectsWorld.isEmpty() || m_deadBlocks.isEmpty())
        return;
    GameObject* a = GameObject::fromFixture(contact->GetFixtureA());
    GameObject* b = GameObject::fromFixture(contact->GetFixtureB());
    if (!a || !b || a->luaTable.isEmpty() || b->luaTable.isEmpty())
        return;
    // An object with no entry of its own in the world table takes no part: no damage and no script
    // call.
    if (!m_objectsWorld.isTable(a->name) || !m_objectsWorld.isTable(b->name))
        return;

    const bool vorpA = onVorpSide(a->colliderType);
    const bool vorpB = onVorpSide(b->colliderType);
    if (vorpA && vorpB) {
        const b2Body* bodyA = contact->GetFixtureA()->GetBody();
        const b2Body* bodyB = contact->GetFixtureB()->GetBody();
        const b2Body* faster =
            bodyA->GetLinearVelocity().LengthSquared() > bodyB->GetLinearVelocity().LengthSquared() ? bodyA : bodyB;
        // The faster body alone sets the damage, with B taken on a tie: speed 20 at mass 3 gives
        // 20 * 3 / 10 = 6. It is only reported; no strength changes here.
        const float damage = faster->GetLinearVelocity().Length() * faster->GetMass() / VORP_DAMAGE_DIVISOR;
        callScript("vorpCollision", a->name, b->name, damage, 0.0f);
    } else if (vorpA) {
        vorpBlockDamage(contact, a, b);
    } else if (vorpB) {
        vorpBlockDamage(contact, b, a);
    } else {
        blockBlockDamage(a, b);
    }
}

// Takes the Vorp first whichever fixture it was. Without a block table there is neither damage nor
// a script call.
void GameLua::vorpBlockDamage(b2Contact* contact, GameObject* vorp, GameObject* block)
{
    if (m_blockTable.isEmpty())
        return;
    const std::string material = block->luaTable.getString("materialName");
    const std::string set = vorp->luaTable.getString("damageFactors");
    // The Vorp names its set of factors and the block's material picks the number within it, so
    // one material can react differently to different Vorps.
    const lua::LuaTable factors = m_blockTable.getTable("damageFactors").getTable(set);
    const float damageMultiplier = multiplier(factors.getTable("damageMultiplier"), material);
    const float velocityMultiplier = multiplier(factors.getTable("velocityMultiplier"), material);
    // Either boolean selects the legacy path.
    const bool legacy = vorp->luaTable.isBoolean("useLegacyCollisionPath");

    const b2Body* vorpBody = vorp->body;
    // Copied before anything changes, so the velocity kept after a break is a share of the
    // velocity at the touch.
    const b2Vec2 velocity = vorpBody->GetLinearVelocity();
    const float mass = vorpBody->GetMass();
    const float damage = velocity.Length() * mass / VORP_DAMAGE_DIVISOR * damageMultiplier;

    float dealt = 0.0f;
    lua::LuaTable entry = m_objectsWorld.getTable(block->name);
    if (entry.isNumber("strength")) {
        const float defence = entry.isNumber("defence") ? entry.getNumber("defence") : 0.0f;
        // May be 0 or negative, and is reported so.
        dealt = damage - defence;
        if (dealt > 0.0f) {
            const float before = entry.getNumber("strength");
            const float after = before - dealt;
            entry.setNumber("strength", after);
            if (after <= 0.0f) {
                m_deadBlocks.setTable(block->name, entry);
                if (legacy) {
                    // Speed 50 at mass 2 gives damage 10. Against strength 9 without defence,
                    // after is -1 and the factor is 17.5 / 20 = 0.875. A block brought to exactly
                    // 0 stops the Vorp.
                    const float factor = keptVelocity(after * LEGACY_VELOCITY_FACTOR, mass * damage);
                    GameObject* named = m_gameObjects.findObject(vorp->name);
                    if (named && named->body && named->body->GetType() != b2_staticBody)
                        named->body->SetLinearVelocity(factor * velocity);
                } else {
                    // With the same numbers and a multiplier of 1 this is (10 - 9) / 10 = 0.1, so
                    // a velocity of 50 becomes 5. It is left on the object as pending, and the
                    // body is not touched here.
                    const float factor = keptVelocity((damage - before) * velocityMultiplier, damage);
                    vorp->pendingVelocity = factor * velocity;
                    vorp->hasPendingVelocity = true;
                }
                // The Vorp passes through the block it broke.
                contact->SetEnabled(false);
                // A broken block reports only the strength it had, not the excess.
                dealt = before;
            }
        }
    }
    // Called even when the block has no strength, with 0 dealt. Flooring rounds a negative value
    // away from 0: damage 2.5 against defence 3 reports -1.
    callScript("vorpCollision", vorp->name, block->name, damage, std::floor(dealt));
}

void GameLua::blockBlockDamage(GameObject* a, GameObject* b)
{
    const b2Vec2 momentumA = a->body->GetMass() * a->body->GetLinearVelocity();
    const b2Vec2 momentumB = b->body->GetMass() * b->body->GetLinearVelocity();
    // Uses the difference of the momenta, so head-on hits count most: mass 2 at speed 10 against
    // mass 1 at speed 5 the other way gives (20 + 5) * 0.1 = 2.5.
    const float impulse = (momentumA - momentumB).Length() * BLOCK_IMPULSE_FACTOR;

    lua::LuaTable blocks = getTable("scoreTable").getTable("blocks");
    // Read before blockCollision runs, as the reward is added to this earlier value.
    const float score = blocks.getNumber("score");

    float dealt[2] = {0.0f, 0.0f};
    bool hit[2] = {true, true};
    GameObject* objects[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        lua::LuaTable& mirror = objects[i]->luaTable;
        // An object without strength takes no damage but still counts as hit.
        if (!mirror.isNumber("strength"))
            continue;
        const bool hasDefence = mirror.isNumber("defence");
        const float defence = hasDefence ? mirror.getNumber("defence") : 0.0f;
        // An impulse equal to the defence is not turned away; it counts as a hit that deals 0.
        if (hasDefence && impulse < defence) {
            hit[i] = false;
            continue;
        }
        const float d = impulse - defence;
        const float before = mirror.getNumber("strength");
        // With impulse 2.5, strength 4 and defence 1 leave 2.5 and deal 1.5; strength 1 without
        // defence falls to -1.5, so that block is entered as dead and deals only its 1.
        const float after = before - d;
        mirror.setNumber("strength", after);
        if (after > 0.0f) {
            dealt[i] = d;
        } else {
            m_deadBlocks.setTable(objects[i]->name, mirror);
            dealt[i] = before;
        }
    }

    // The last argument is false only when both objects' defences held.
    callScript("blockCollision", a->name, b->name, impulse, hit[0] || hit[1]);
    // Dealt 1.5 and 1 total 2.5, floored to 2, which adds 20 to the score. A total of 0.4 adds
    // nothing yet still writes the earlier score back; at 0 the script's own score stands.
    const float total = dealt[0] + dealt[1];
    // Overwrites whatever blockCollision made of the score.
    if (total > 0.0f)
        blocks.setNumber("score", score + std::floor(total) * SCORE_PER_DAMAGE);
}
