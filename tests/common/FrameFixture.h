#pragma once

// A started host whose game script defines the frame's callbacks, each
// counting its calls, with objects.world, objects.joints and deadBlocks made
// as a level makes them, and level limits wide enough that nothing is frozen
// by them.

#include "ObjectsFixture.h"

namespace hosttest
{

const char* const FRAME_SCRIPT = R"(
frames = 0
steps = 0
removals = 0
clears = 0
splashes = {}
function updateValues() end
function createStartUpAssets() end
function gameResumed() end
function gamePaused() end
function calculatePlaytime() end
function update(dt, dt2)
  frames = frames + 1
  lastDt = dt
  sameDt = (dt == dt2)
  stepsAtUpdate = steps
end
function applyForcesAtPhysicsStep() steps = steps + 1 end
function removeBlocks()
  removals = removals + 1
  if onRemoveBlocks then onRemoveBlocks() end
end
function clearLuaForceFunctions() clears = clears + 1 end
function playWaterSplash(isBullet)
  splashes[#splashes + 1] = isBullet
  if onSplash then onSplash() end
end
)";

class FrameTest : public ObjectsTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        writeGameScript(FRAME_SCRIPT);
        start();
        run("objects.world = {} objects.joints = {} deadBlocks = {}");
        run("setLevelLimits(-1000, 0, 1000, 0)");
    }

    // Steps run so far (calls of applyForcesAtPhysicsStep).
    int steps() { return int(number("steps")); }
    // Steps run by one frame of dt.
    int stepsOf(float dt)
    {
        const int before = steps();
        host().update(dt);
        return steps() - before;
    }
};

} // namespace hosttest
