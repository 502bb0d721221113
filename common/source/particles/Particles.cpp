/*
 * Spawns, moves and draws short-lived sprites kept in three separate lists: menu, in-game and
 * level. Scripts ask for them through the global "particles"; a request is cut down by the limits,
 * then filled from a system definition that is read from the scripts' tables on first use and
 * cached. Particles keep pointers into that cache, so its entries must stay in place while a list
 * holds particles. Updating ages and moves one list and drops its dead; drawing reads a list and
 * leaves it unchanged.
 */
#include "particles/Particles.h"

#include "files/LeftOutFiles.h"
#include "scene/Camera.h"
#include "scene/Rotation.h"
#include "game/Resources.h"
#include "game/Sprite.h"
#include "gr/Context.h"
#include "lang/log.h"
#include "math/RandomUtil.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{

const float DEGREES = 3.14159265358979f / 180.0f;

float random01() { return float(math::RandomUtil::random()); }

// Equal ends give that value, and swapped ends work too: between(5, 2) still falls from 2 to 5.
float between(float low, float high) { return low + random01() * (high - low); }

float numberOr(const lua::LuaTable& table, const char* key, float fallback)
{
    return table.isNumber(key) ? table.getNumber(key) : fallback;
}

} // namespace

Particles::Particles(lua::LuaState* state, const lua::LuaObject& env, const Camera& camera, gr::Context* context,
                     game::Resources* resources, const LeftOutFiles* leftOut)
    : lua::LuaObject(state),
      m_env(env),
      m_leftOut(leftOut),
      m_camera(camera),
      m_context(context),
      m_resources(resources),
      m_softLimitFraction(0.5f),
      m_softLimit(40),
      m_hardLimit(125)
{
    registerMethod("addParticles", this, &Particles::addParticles);
    registerMethod("addLevelParticles", this, &Particles::addLevelParticles);
    registerMethod("setSoftLimit", this, &Particles::setSoftLimit);
    registerMethod("setHardLimit", this, &Particles::setHardLimit);
    registerMethod("clear", this, &Particles::clear);
    // Makes the methods registered above reachable from scripts as members of the global
    // "particles".
    state->globals().setTable("particles", *this);
}

// Repeats, as one list at the end, the names findSprite could not resolve, each once.
Particles::~Particles()
{
    if (m_missingSprites.empty())
        return;
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "Missing particle sprites:\n");
    for (const std::string& name : m_missingSprites)
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "%s\n", name.c_str());
}

void Particles::addParticles(std::string system, float count, float x, float y, float width, float height,
    float angle, bool unlimited, bool toMenu)
{
    createParticles(toMenu ? MENU : INGAME, system, 0, count, x, y, width, height, angle, unlimited);
}

void Particles::addLevelParticles(std::string system, float count, float x, float y, float width, float height,
    float angle, bool unlimited)
{
    // One draw for the whole call, so a batch shares its layer. drawParticles multiplies by the
    // layer number, which makes layer 2 twice as large as layer 1.
    const int layer = random01() > 0.5f ? 1 : 2;
    createParticles(LEVEL, system, layer, count, x, y, width, height, angle, unlimited);
}

// Takes effect at the next request; particles already alive are not trimmed. The same limits serve
// all three lists, but each list is counted by itself.
void Particles::setSoftLimit(int count, float fraction)
{
    m_softLimit = count;
    m_softLimitFraction = fraction;
}

void Particles::setHardLimit(int count) { m_hardLimit = count; }

// An unknown list name does nothing. Cached definitions and the record of missing sprites stay.
void Particles::clear(std::string list)
{
    if (list == "ingame")
        m_lists[INGAME].clear();
    else if (list == "menu")
        m_lists[MENU].clear();
    else if (list == "level")
        m_lists[LEVEL].clear();
}

void Particles::clearAll()
{
    for (std::vector<ParticleData>& list : m_lists)
        list.clear();
}

// Once cached, a system is not read again, so later changes to its script table have no effect.
// The entry is stored last: when a read throws, nothing is cached and the next request tries
// again.
const ParticleSystemData& Particles::definition(const std::string& system)
{
    const auto cached = m_systems.find(system);
    if (cached != m_systems.end())
        return cached->second;

    // Each getTable raises the table-access error for a value that is not a
    // table, which reaches the script that asked for the particles.
    const lua::LuaTable particleTable =
        m_leftOut ? m_leftOut->table(m_env, "particleTable") : m_env.getTable("particleTable");
    const lua::LuaTable table = particleTable.getTable("particles").getTable(system);
    ParticleSystemData d;
    d.name = system;
    const lua::LuaTable sprites = table.getTable("sprites");
    {
        lua_State* L = sprites.luaState()->getLuaState();
        lua::LuaStackRestore guard(L);
        table.pushMember("sprites");
        const int length = int(lua_objlen(L, -1));
        for (int i = 1; i <= length; ++i)
            d.sprites.push_back(sprites.getString(i));
    }
    d.sheet = table.getString("sheet");
    // Any value other than the string "lifeTime", or none, leaves each particle on the sprite
    // picked at birth.
    d.animated = table.isString("animation") && table.getString("animation") == "lifeTime";
    d.randomizeBirthPosition = table.isBoolean("randomizeBirthPosition") ? table.getBoolean("randomizeBirthPosition")
                                                                          : true;
    // The first emitter table found wins: a box hides a circle, and with neither the system aims
    // at a target point.
    if (table.isTable("emitter_box")) {
        d.emitter = ParticleSystemData::EMITTER_BOX;
        const lua::LuaTable box = table.getTable("emitter_box");
        d.minVelX = box.getNumber("minVelX");
        d.maxVelX = box.getNumber("maxVelX");
        d.minVelY = box.getNumber("minVelY");
        d.maxVelY = box.getNumber("maxVelY");
    } else if (table.isTable("emitter_circle")) {
        d.emitter = ParticleSystemData::EMITTER_CIRCLE;
        const lua::LuaTable circle = table.getTable("emitter_circle");
        d.minVel = circle.getNumber("minVel");
        d.maxVel = circle.getNumber("maxVel");
        d.minAngleEmitter = numberOr(circle, "minAngleEmitter", 0.0f);
        d.maxAngleEmitter = numberOr(circle, "maxAngleEmitter", 360.0f);
    } else {
        d.emitter = ParticleSystemData::EMITTER_BAT;
        if (table.isTable("emitter_bat")) {
            const lua::LuaTable bat = table.getTable("emitter_bat");
            // The target is given as a fraction of the context's size: 0.5 on a width of 1024
            // gives 512. It is fixed when the definition is cached.
            d.targetX = bat.getNumber("targetX") * float(m_context ? m_context->width() : 0);
            d.targetY = bat.getNumber("targetY") * float(m_context ? m_context->height() : 0);
        }
    }
    d.minAngleVel = table.getNumber("minAngleVel");
    d.maxAngleVel = table.getNumber("maxAngleVel");
    d.minScaleBegin = table.getNumber("minScaleBegin");
    d.maxScaleBegin = table.getNumber("maxScaleBegin");
    d.minScaleEnd = table.getNumber("minScaleEnd");
    d.maxScaleEnd = table.getNumber("maxScaleEnd");
    d.lifeTime = table.getNumber("lifeTime");
    d.gravityX = table.getNumber("gravityX");
    d.gravityY = table.getNumber("gravityY");
    if (table.isNumber("animationLoop")) {
        const float loops = table.getNumber("animationLoop");
        // Clamped while still a float, because converting an out-of-range float to int is
        // undefined. The bound also leaves room for updateList's product with the sprite count, up
        // to 2147 sprites.
        d.animationLoop = std::isfinite(loops) ? int(std::max(-1e6f, std::min(loops, 1e6f))) : 1;
    }
    return m_systems.emplace(system, std::move(d)).first->second;
}

// May return null, which drawParticles skips. The insert succeeds only for a new name, so a sprite
// missing in every frame is logged once.
lang::Ptr<game::Sprite> Particles::findSprite(const std::string& name)
{
    game::Sprite* sprite = m_resources ? m_resources->getSprite(name) : nullptr;
    if (!sprite && m_missingSprites.insert(name).second)
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "!!! Missing particle sprite: %s\n",
            name.c_str());
    return lang::Ptr<game::Sprite>(sprite);
}

void Particles::createParticles(List list, const std::string& system, int layer, float count, float x, float y,
    float width, float height, float angle, bool unlimited)
{
    std::vector<ParticleData>& target = m_lists[list];
    // Past the limits, a count that no hard limit (an int) could reach would
    // allocate until memory runs out.
    if (unlimited && (!std::isfinite(count) || count > float(INT_MAX))) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
            "Refused to add %g particles of %s", double(count), system.c_str());
        return;
    }
    // With limits 40 and 125, fraction 0.5 and 30 live, a request for 20 would pass 40 and becomes
    // 10. With 120 live it becomes 10, then 5. The fraction is applied once, so the list may still
    // pass the soft limit. A list already over the hard limit gives a negative count, refused
    // below.
    if (!unlimited) {
        const float live = float(target.size());
        if (float(m_softLimit) < live + count)
            count *= m_softLimitFraction;
        if (float(m_hardLimit) < live + count)
            count = float(m_hardLimit) - live;
    }
    // Also refuses NaN.
    if (!(count > 0.0f))
        return;

    // Looked up after the count check, so a request that adds nothing reads no table and raises no
    // script error.
    const ParticleSystemData& d = definition(system);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // A fractional count rounds up: 2.5 makes three particles.
    for (int i = 0; float(i) < count; ++i) {
        ParticleData p;
        p.name = system;
        p.system = &d;
        p.x = x;
        p.y = y;
        if (d.randomizeBirthPosition) {
            // Picks a point in a width by height box centred on (x, y) and turned by angle, in
            // radians. The angle turns the birth area only, not the emitter's velocities.
            const float dx = (random01() - 0.5f) * width;
            const float dy = (random01() - 0.5f) * height;
            p.x = x + dx * c - dy * s;
            p.y = y + dx * s + dy * c;
        }
        switch (d.emitter) {
        case ParticleSystemData::EMITTER_BOX:
            p.vx = between(d.minVelX, d.maxVelX);
            p.vy = between(d.minVelY, d.maxVelY);
            break;
        case ParticleSystemData::EMITTER_CIRCLE: {
            const float speed = between(d.minVel, d.maxVel);
            const float direction = between(d.minAngleEmitter, d.maxAngleEmitter) * DEGREES;
            p.vx = speed * std::cos(direction);
            p.vy = speed * std::sin(direction);
            // A second, independent draw, so the sprite's starting angle does not follow its
            // direction of flight.
            p.angle = between(d.minAngleEmitter, d.maxAngleEmitter) * DEGREES;
            break;
        }
        default:
            // Without a lifetime there is no flight to aim: the particle dies
            // at its first update where it was born.
            if (d.lifeTime > 0.0f) {
                // Speed that covers the distance in exactly one lifetime: from 100 to 500 in 2
                // gives 200. Gravity, added in updateList, bends the flight away from the target.
                p.vx = (d.targetX - p.x) / d.lifeTime;
                p.vy = (d.targetY - p.y) / d.lifeTime;
            }
            break;
        }
        p.angularVelocity = between(d.minAngleVel, d.maxAngleVel);
        p.scaleBegin = between(d.minScaleBegin, d.maxScaleBegin);
        p.scaleEnd = between(d.minScaleEnd, d.maxScaleEnd);
        p.scale = p.scaleBegin;
        p.lifeTime = d.lifeTime;
        // Frame 1 stands for sprites[0], the sprite an animated particle starts with, so
        // updateList looks up nothing until the frame changes.
        p.frame = 1;
        p.layer = layer;
        p.animated = d.animated;
        if (!d.sprites.empty()) {
            size_t index = 0;
            // The clamp covers a random value of 1: three sprites would give index 3, and it
            // becomes 2.
            if (!d.animated)
                index = std::min(size_t(float(d.sprites.size()) * random01()), d.sprites.size() - 1);
            p.spriteName = d.sprites[index];
            p.sprite = findSprite(p.spriteName);
        }
        target.push_back(std::move(p));
    }
}

void Particles::update(float dt, bool menu)
{
    if (menu)
        updateList(m_lists[MENU], dt, false);
    else
        updateList(m_lists[INGAME], dt, true);
}

void Particles::updateLevelParticles(float dt) { updateList(m_lists[LEVEL], dt, true); }

void Particles::updateList(std::vector<ParticleData>& list, float dt, bool world)
{
    // Survivors move down over the dead in one pass, keeping their order.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        ParticleData& p = list[i];
        p.age += dt;
        // World particles also die once y is above 0. The test comes before the move, so one that
        // crosses 0 in this step is dropped at the next update.
        if (p.age > p.lifeTime || (world && p.y > 0.0f))
            continue;
        const ParticleSystemData& g = *p.system;
        // Velocity changes before position, so the new velocity already counts in this step.
        p.vx += g.gravityX * dt;
        p.vy += g.gravityY * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        p.angle += p.angularVelocity * dt;
        // A lifetime of 0 only survives a step of 0: it is then at its end.
        const float t = p.lifeTime > 0.0f ? p.age / p.lifeTime : 1.0f;
        p.scale = p.scaleBegin + (p.scaleEnd - p.scaleBegin) * t;
        if (p.animated && !g.sprites.empty()) {
            const int m = int(g.sprites.size());
            const int total = std::max(g.animationLoop * m, 1);
            // Frames run from 1 to loops times sprites. With 3 sprites and 2 loops, t = 0.5 gives
            // frame 3, the third sprite, and t = 0.6 gives frame 4, the first again. A loop count
            // of 0 or less holds the first sprite.
            const int f = std::max(1, std::min(int(std::ceil(float(total) * t)), total));
            if (f != p.frame) {
                p.spriteName = g.sprites[size_t((f - 1) % m)];
                p.sprite = findSprite(p.spriteName);
                p.frame = f;
            }
        }
        // The test avoids moving a particle onto itself while none has died yet.
        if (kept != i)
            list[kept] = std::move(p);
        ++kept;
    }
    list.resize(kept);
}

void Particles::draw(gr::Context* context, bool menu)
{
    if (menu)
        drawParticles(m_lists[MENU], context, false, 0);
    else
        drawParticles(m_lists[INGAME], context, true, 0);
}

void Particles::drawLevelParticles(gr::Context* context, int layer)
{
    drawParticles(m_lists[LEVEL], context, true, layer);
}

// Layer 0 draws the list unfiltered. The context's render state is changed for each particle and
// not restored.
void Particles::drawParticles(const std::vector<ParticleData>& list, gr::Context* context, bool inWorld, int layer)
{
    if (!context || list.empty())
        return;
    gr::RenderState2D& rs = context->getRenderState2D();
    const game::Anchor anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT);
    const float tx = m_camera.topLeftX;
    const float ty = m_camera.topLeftY;
    const float w = m_camera.worldScale;
    // Read only for the menu, so world drawing does not need the script variable to exist.
    const float menuScale = inWorld ? 0.0f : m_env.getNumber("g_menu_particle_scale");
    for (const ParticleData& p : list) {
        if (!p.sprite || (layer != 0 && p.layer != layer))
            continue;
        const float s = p.scale;
        setRotation(rs, p.angle);
        rs.px = float(p.sprite->getPivotX());
        rs.py = float(p.sprite->getPivotY());
        if (inWorld) {
            // A particle of scale 0 has no size; dividing by it would place
            // the quad at infinity.
            if (s == 0.0f)
                continue;
            const float k = p.layer == 0 ? 1.0f : float(p.layer);
            // Dividing offset and position by s cancels the s in the scale, so a particle grows
            // without shifting: (x/s - tx/s) * s*w*k is (x - tx)*w*k. With x 300, tx 100, s 0.5, w
            // 2 and k 1, that is 400.
            rs.tx = -tx / s;
            rs.ty = -ty / s;
            rs.sx = rs.sy = s * w * k;
            p.sprite->draw(context, p.x / s, p.y / s, anchor);
        } else {
            const float sm = s * menuScale;
            if (sm == 0.0f)
                continue;
            // Menu positions ignore the camera. Dividing by sm cancels the scale here too, so the
            // menu scale changes a particle's size and not its place.
            rs.tx = 0.0f;
            rs.ty = 0.0f;
            rs.sx = rs.sy = sm;
            p.sprite->draw(context, p.x / sm, p.y / sm, anchor);
        }
    }
}
