#pragma once

#include "game/Sprite.h"
#include "lang/Ptr.h"
#include "lua/LuaObject.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class LeftOutFiles;
struct Camera;

namespace game
{
class Resources;
}
namespace gr
{
class Context;
}
namespace lua
{
class LuaState;
}

// One particle-system definition, read from the scripts'
// particleTable.particles[name] on first use of the name.
struct ParticleSystemData
{
    enum Emitter
    {
        EMITTER_BOX = 0,
        EMITTER_CIRCLE = 1,
        EMITTER_BAT = 2
    };

    std::string name;
    std::vector<std::string> sprites;
    std::string sheet;
    // The sprites are played as frames over the lifetime.
    bool animated = false;
    bool randomizeBirthPosition = true;
    int emitter = EMITTER_BAT;
    float minVel = 0, maxVel = 0;
    float minVelX = 0, maxVelX = 0, minVelY = 0, maxVelY = 0;
    float minAngleVel = 0, maxAngleVel = 0;
    float minScaleBegin = 0, maxScaleBegin = 0;
    float minScaleEnd = 0, maxScaleEnd = 0;
    float lifeTime = 0;
    float gravityX = 0, gravityY = 0;
    // Degrees.
    float minAngleEmitter = 0, maxAngleEmitter = 360;
    // Screen pixels: the fractions of the definition times the context's size
    // when the definition was read.
    float targetX = 0, targetY = 0;
    int animationLoop = 1;
};

// One live particle. Positions are world pixels in the in-game and level
// lists, screen pixels in the menu list.
struct ParticleData
{
    std::string name;
    std::string spriteName;
    float x = 0, y = 0;
    float vx = 0, vy = 0;
    // 0, or 1 or 2 for level particles.
    int layer = 0;
    float angle = 0;
    float angularVelocity = 0;
    float scaleBegin = 0, scaleEnd = 0;
    float scale = 0;
    // Null when the resource manager has no sprite of that name; held so that
    // a sheet released while the particle lives leaves it drawing nothing.
    lang::Ptr<game::Sprite> sprite;
    float age = 0;
    float lifeTime = 0;
    int frame = 1;
    bool animated = false;
    // Its definition in the cache, which keeps every definition for the
    // object's lifetime.
    const ParticleSystemData* system = nullptr;
};

// The scripts' global table "particles": short-lived sprites born from the
// definitions in particleTable, in three lists: in-game and level (world
// space, drawn with the scene; level particles on drawing layers 1 and 2) and
// menu (screen space). The frame advances them; the script host's natives and
// the scene drawing draw them.
class Particles : public lua::LuaObject
{
public:
    enum List
    {
        INGAME = 0,
        MENU = 1,
        LEVEL = 2
    };

    // Registers the natives and sets the global "particles" to this table.
    // env is the scripts' environment (particleTable, g_menu_particle_scale);
    // the camera places the world-space lists; context sizes the bat
    // emitters' targets. context and resources may be null: particles then
    // have no target or no sprite. leftOut, when given, names the particle
    // file when particleTable is missing because it was left out.
    Particles(lua::LuaState* state, const lua::LuaObject& env, const Camera& camera, gr::Context* context,
              game::Resources* resources, const LeftOutFiles* leftOut = nullptr);
    // Reports the sprites that were asked for and not found.
    ~Particles() override;

    Particles(const Particles&) = delete;
    Particles& operator=(const Particles&) = delete;

    // Natives of the table.
    void addParticles(std::string system, float count, float x, float y, float width, float height, float angle,
        bool unlimited, bool toMenu);
    void addLevelParticles(std::string system, float count, float x, float y, float width, float height,
        float angle, bool unlimited);
    void setSoftLimit(int count, float fraction);
    void setHardLimit(int count);
    // "ingame", "menu" or "level"; any other name does nothing.
    void clear(std::string list);

    // The in-game list, or the menu list.
    void update(float dt, bool menu);
    void updateLevelParticles(float dt);
    // The menu list in screen space, or the in-game list in world space.
    void draw(gr::Context* context, bool menu);
    // The level list's particles of that layer, all of them for 0.
    void drawLevelParticles(gr::Context* context, int layer);
    void clearAll();

    // Spawns into the list; behind addParticles and addLevelParticles.
    void createParticles(List list, const std::string& system, int layer, float count, float x, float y,
        float width, float height, float angle, bool unlimited);

    const std::vector<ParticleData>& particles(List list) const { return m_lists[list]; }
    std::vector<ParticleData>& particles(List list) { return m_lists[list]; }
    int softLimit() const { return m_softLimit; }
    float softLimitFraction() const { return m_softLimitFraction; }
    int hardLimit() const { return m_hardLimit; }
    const std::set<std::string>& missingSprites() const { return m_missingSprites; }

private:
    const lua::LuaObject& m_env;
    const LeftOutFiles* m_leftOut;
    const Camera& m_camera;
    gr::Context* m_context;
    game::Resources* m_resources;
    std::vector<ParticleData> m_lists[3];
    std::map<std::string, ParticleSystemData> m_systems;
    float m_softLimitFraction;
    int m_softLimit;
    int m_hardLimit;
    std::set<std::string> m_missingSprites;

    const ParticleSystemData& definition(const std::string& system);
    lang::Ptr<game::Sprite> findSprite(const std::string& name);
    // Advances one list; in world space a particle also dies below y = 0.
    void updateList(std::vector<ParticleData>& list, float dt, bool world);
    void drawParticles(const std::vector<ParticleData>& list, gr::Context* context, bool inWorld, int layer);
};
