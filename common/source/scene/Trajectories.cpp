/*
 * Records the points and puffs of shots and draws them as rows of sprites. The six lists form two
 * groups of three, and m_base, either 0 or 3, says which group the add methods fill. Drawing goes
 * through both groups.
 */
#include "scene/Trajectories.h"

#include "HostNumbers.h"

#include "game/Anchor.h"
#include "game/Resources.h"

namespace
{

// The order matters to draw: the first three names alternate along the points, the fourth is the
// puff.
const std::vector<std::string> WHITE_TRAIL = {"TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3", "VORP_SPECIAL"};

} // namespace

Trajectories::Trajectories()
{
    m_names[0] = WHITE_TRAIL;
}

void Trajectories::startNewTrajectory()
{
    // Flips between 0 and 3; only the group being taken over is emptied.
    m_base = m_base > 0 ? 0 : m_base + 3;
    for (int i = m_base; i < m_base + 3; ++i) {
        m_points[i].clear();
        m_puffs[i].clear();
    }
    m_names[m_base / 3] = WHITE_TRAIL;
}

void Trajectories::addToTrajectory(float slot, float x, float y)
{
    const int s = truncateToInt(slot);
    // With m_base 3, slot 2 lands in list 4.
    if (s >= 1 && s <= 3)
        m_points[m_base + s - 1].push_back(math::float2(x, y));
}

void Trajectories::addPuffToTrajectory(float slot, float x, float y)
{
    const int s = truncateToInt(slot);
    if (s >= 1 && s <= 3)
        m_puffs[m_base + s - 1].push_back(math::float2(x, y));
}

void Trajectories::clear()
{
    for (int i = 0; i < 6; ++i) {
        m_points[i].clear();
        m_puffs[i].clear();
    }
}

void Trajectories::draw(game::Resources& resources) const
{
    const game::Anchor pivot(game::Anchor::VPIVOT, game::Anchor::HPIVOT);
    for (int i = 0; i < 6; ++i) {
        const std::vector<std::string>& names = m_names[i / 3];
        // The second group has no names until a trajectory first starts there.
        if (names.size() < 4)
            continue;
        const std::vector<math::float2>& points = m_points[i];
        for (size_t k = 0; k < points.size(); ++k)
            resources.drawSprite(names[k % 3], points[k].x, points[k].y, pivot);
        for (const math::float2& puff : m_puffs[i])
            resources.drawSprite(names[3], puff.x, puff.y, pivot);
    }
}
