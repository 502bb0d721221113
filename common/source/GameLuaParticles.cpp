/*
 * Passes the script's particle calls on to the particle system and skips them when there is none,
 * though drawMenuParticlesInAdvance sets its flag either way.
 */
#include "GameLua.h"
#include "Particles.h"

void GameLua::clearParticles()
{
    if (m_particles)
        m_particles->clearAll();
}

void GameLua::drawParticles()
{
    if (m_particles)
        m_particles->draw(m_context, false);
}

void GameLua::drawLevelParticles(int layer)
{
    if (m_particles)
        m_particles->drawLevelParticles(m_context, layer);
}

void GameLua::drawMenuParticlesInAdvance()
{
    if (m_particles)
        m_particles->draw(m_context, true);
    m_menuParticlesDrawnInAdvance = true;
}
