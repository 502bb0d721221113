#pragma once

#include <functional>
#include <map>
#include <string>

class GameObjects;
class Joints;
struct Camera;

namespace game
{
class Resources;
}
namespace lua
{
class LuaObject;
}

// The physics part of the host's frame: the world stepped in fixed steps with
// the scripts' per-step callbacks, the drawn poses interpolated between the
// last two steps, the destroy timers, the mirrors of the moving objects and
// joints with the settling flags, and the rolling sounds they ask for. Owns
// the time not yet simulated, the pose history slot and the frame's rolling
// volumes.
class Frame
{
public:
    static constexpr float PHYSICS_STEP = 1.0f / 30.0f;
    // Poses are recorded only while at most this much time is left over.
    static constexpr float HISTORY_WINDOW = 1.0f / 15.0f;

    // env is the scripts' environment (callbacks, deadBlocks, the settling
    // flags); resources may be null (no rolling sounds).
    Frame(lua::LuaObject& env, GameObjects& objects, Joints& joints, Camera& camera, game::Resources* resources);

    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Run before each world step with the frame's dt (the water).
    void setBeforeStep(std::function<void(float)> hook) { m_beforeStep = std::move(hook); }

    // While physics is enabled: steps, poses, destroy timers and mirrors.
    void physicsFrame(float dt);
    // Plays, adjusts or stops the rolling sounds the mirrors asked for.
    void playRollingSounds();

    // Time not yet simulated, below PHYSICS_STEP after every frame.
    float physicsAccumulator() const { return m_physicsAccumulator; }
    // Which history slot of every object holds the newer pose.
    int historySlot() const { return m_historySlot; }
    // A level starts its clocks again: no time left over, level time 0.
    void resetFrameClock();

private:
    void recordPoses();
    void interpolateAndTime(float dt);
    void mirrorObjects(float dt);

    lua::LuaObject& m_env;
    GameObjects& m_objects;
    Joints& m_joints;
    Camera& m_camera;
    game::Resources* m_resources;
    std::function<void(float)> m_beforeStep;

    float m_physicsAccumulator = 0.0f;
    int m_historySlot = 0;
    // Rolling-sound volumes of the frame, empty between frames.
    std::map<std::string, float> m_rollingVolumes;
};
