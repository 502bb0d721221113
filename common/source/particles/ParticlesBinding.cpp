/*
 * Each call from the host is passed on to the one particle system held here, if there is one. The
 * limits are set again at create and at reset, and without a system the draws and clears do
 * nothing.
 */
#include "particles/ParticlesBinding.h"

ParticlesBinding::ParticlesBinding(gr::Context* context) : m_context(context) {}

void ParticlesBinding::create(lua::LuaState* state, const lua::LuaObject& env, const Camera& camera,
                              game::Resources* resources, const LeftOutFiles* leftOut)
{
    m_system.reset(new Particles(state, env, camera, m_context, resources, leftOut));
    applyLimits();
}

void ParticlesBinding::reset()
{
    if (!m_system)
        return;
    m_system->clearAll();
    applyLimits();
}

void ParticlesBinding::applyLimits()
{
    // Dereferences the system unchecked: create has just made it, and reset returns early without
    // one.
    m_system->setSoftLimit(40, 0.5f);
    m_system->setHardLimit(125);
}

void ParticlesBinding::destroy()
{
    m_system.reset();
}

void ParticlesBinding::clearParticles()
{
    if (m_system)
        m_system->clearAll();
}

void ParticlesBinding::drawParticles()
{
    if (m_system)
        m_system->draw(m_context, false);
}

void ParticlesBinding::drawLevelParticles(int layer)
{
    if (m_system)
        m_system->drawLevelParticles(m_context, layer);
}

void ParticlesBinding::drawMenuParticlesInAdvance()
{
    if (m_system)
        m_system->draw(m_context, true);
    // Set even when there was no system to draw.
    m_menuDrawnInAdvance = true;
}
