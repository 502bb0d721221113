// The game's own levels under the real host and its physics: a round target
// knocked along the slab it lies on comes to rest there within a few seconds
// of game time. The engine lets a circle roll on without end, and on a slab
// a hit has tipped by a fraction of a degree it crept on for half a minute
// and more, often off the slab and out of the level.

#include "ContentHostFixture.h"

#include <string>

namespace
{

class GameContentTargetsTest : public contenttest::ContentHostTest
{
protected:
    void SetUp() override
    {
        ContentHostTest::SetUp();
        openEveryLevel();
    }
};

// Each case on a fresh start of the level, the blocks settled first.
// `tilt` is a sideways pull (m/s²) standing in for a slab tipped by a hit:
// 0.35 is about one degree.
struct Knock
{
    int level;
    const char* target;
    const char* slab;
    float speed; // m/s along the slab, to the right when positive
    float tilt;
};

const Knock KNOCKS[] = {
    {5, "target5", "stone6", 1, 0},      {5, "target5", "stone6", -3, 0},    {5, "target5", "stone6", 3, 0},
    {5, "target5", "stone6", 0.5f, 0.35f}, {5, "target5", "stone6", -0.5f, -1.4f},
    {4, "target4", "wood6", 1, 0},       {4, "target4", "wood6", 3, 0},      {4, "target4", "wood6", -3, 0},
    {4, "target4", "wood6", 0.5f, 0.35f},  {4, "target4", "wood6", 0.5f, 1.4f},
};

} // namespace

TEST_F(GameContentTargetsTest, AKnockedRoundTargetComesToRestOnItsSlabWithinAFewSeconds)
{
    for (const Knock& k : KNOCKS) {
        SCOPED_TRACE(testing::Message() << "level " << k.level << ", " << k.target << " knocked at " << k.speed
                                        << " m/s, sideways pull " << k.tilt);
        startGame();
        openLevel(k.level);
        for (int i = 0; i < 60; ++i)
            step();
        run("target, slab = '" + std::string(k.target) + "', '" + k.slab + "'");
        ASSERT_EQ(evalString("objects.world[target] ~= nil and objects.world[slab] ~= nil"), "true");
        run("setWorldGravity(" + std::to_string(k.tilt) + ", 20)");
        run("applyImpulse(target, objects.world[target].mass * " + std::to_string(k.speed) + ", 0)");
        // Four seconds of game time to come to rest.
        for (int i = 0; i < 4 * 60; ++i)
            step();
        run(R"lua(
            local m = objects.world[target]
            local vx, vy = getVelocity(target)
            restSpeed = vx and _G.math.sqrt(vx * vx + vy * vy) or -1
            restX, restY = m and m.x or 0, m and m.y or 0
        )lua");
        EXPECT_GE(host().getNumber("restSpeed"), 0.0f) << "the target is gone";
        EXPECT_LT(host().getNumber("restSpeed"), 0.05f);
        // It stays where it came to rest, on the slab.
        for (int i = 0; i < 6 * 60; ++i)
            step();
        run(R"lua(
            local m, s = objects.world[target], objects.world[slab]
            drift = m and _G.math.max(_G.math.abs(m.x - restX), _G.math.abs(m.y - restY)) or 99
            onSlab = m ~= nil and s ~= nil and _G.math.abs(m.x - s.x) < s.width / 2 and m.y < s.y
            at = m and _G.string.format("(%.2f, %.2f), the slab at (%.2f, %.2f)", m.x, m.y, s.x, s.y) or "gone"
        )lua");
        EXPECT_LT(host().getNumber("drift"), 0.05f) << host().getString("at");
        EXPECT_TRUE(host().getBoolean("onSlab")) << host().getString("at");
        quitGame();
    }
}
