#pragma once

#include "particles/Particles.h"

#include <memory>

// The host's side of the particle system: owns it (made and dropped at the
// points the host chooses), draws its lists for the scripts' natives and
// remembers whether the menu list was drawn ahead of the frame's own draw.
class ParticlesBinding
{
public:
    // context may be null: nothing is drawn.
    explicit ParticlesBinding(gr::Context* context);

    ParticlesBinding(const ParticlesBinding&) = delete;
    ParticlesBinding& operator=(const ParticlesBinding&) = delete;

    // Makes the particle system (registering its "particles" table) with the
    // host's soft and hard limits; leftOut as Particles takes it.
    void create(lua::LuaState* state, const lua::LuaObject& env, const Camera& camera, game::Resources* resources,
                const LeftOutFiles* leftOut = nullptr);
    void destroy();
    // A level's start: every list emptied, the host's limits again.
    void reset();
    // Null before create and after destroy.
    Particles* system() const { return m_system.get(); }

    // Native "clearParticles": empties the in-game, menu and level lists.
    void clearParticles();
    // Native "drawParticlesNative": the in-game list in world space.
    void drawParticles();
    // Native "drawLevelParticlesNative": the level list's particles of that
    // layer (all for 0).
    void drawLevelParticles(int layer);
    // Native "drawMenuParticlesInAdvance": draws the menu list now, so that
    // the frame does not draw it again.
    void drawMenuParticlesInAdvance();
    bool menuParticlesDrawnInAdvance() const { return m_menuDrawnInAdvance; }
    void clearMenuParticlesDrawnInAdvance() { m_menuDrawnInAdvance = false; }

private:
    void applyLimits();
    gr::Context* m_context;
    std::unique_ptr<Particles> m_system;
    bool m_menuDrawnInAdvance = false;
};
