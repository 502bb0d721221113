#pragma once

#include "math/float2.h"

#include <string>
#include <vector>

namespace game
{
class Resources;
}

// The dotted flights of the last two shots: two groups of three slots, each
// with its points and puffs, and the four sprite names a group is drawn with.
// A new trajectory takes the other group, so the previous flight stays.
class Trajectories
{
public:
    Trajectories();

    // Native "startNewTrajectory".
    void startNewTrajectory();
    // Slot 1..3 of the current group; other slots are ignored.
    void addToTrajectory(float slot, float x, float y);
    void addPuffToTrajectory(float slot, float x, float y);
    // Empties all twelve lists; the base and names stay. Loading a level
    // calls it.
    void clear();
    // Every list of a group with its four names, in the current render state.
    void draw(game::Resources& resources) const;

    // List 0..5 (group * 3 + slot - 1).
    const std::vector<math::float2>& points(int list) const { return m_points[list]; }
    const std::vector<math::float2>& puffs(int list) const { return m_puffs[list]; }
    const std::vector<std::string>& names(int group) const { return m_names[group]; }
    int base() const { return m_base; }

private:
    std::vector<math::float2> m_points[6];
    std::vector<math::float2> m_puffs[6];
    std::vector<std::string> m_names[2];
    int m_base = 0;
};
