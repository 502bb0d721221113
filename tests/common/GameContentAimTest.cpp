// The game's own content under the real host and its physics: aiming at the
// launcher with the mouse as a player does. The preview's dots lie on the
// path the same shot then flies, and however steep the pull, the shot starts
// clear of the ground.

#include "ContentHostFixture.h"

#include "game/Resources.h"
#include "game/Sprite.h"
#include "objects/GameObject.h"
#include "physics/b2Body.h"

#include <cmath>

namespace
{

class GameContentAimTest : public contenttest::ContentHostTest
{
protected:
    // The camera of the level, from the launcher as the script draws it in
    // world pixels: translation (-left, -top), scale.
    float m_left = 0, m_top = 0, m_scale = 1;

    void SetUp() override
    {
        ContentHostTest::SetUp();
        openEveryLevel();
    }

    void openAndSettle(int level)
    {
        startGame();
        openLevel(level);
        for (int i = 0; i < 30; ++i)
            step();
        m_content.quads.clear();
        step();
        const game::Sprite* launcher = host().resourceManager()->getSprite("LAUNCHER");
        ASSERT_NE(launcher, nullptr);
        bool found = false;
        for (const contenttest::Quad& q : m_content.quads) {
            if (q.uv == launcher->getTextureCoordinates()) {
                m_left = -q.state.tx;
                m_top = -q.state.ty;
                m_scale = q.state.sx;
                found = true;
            }
        }
        ASSERT_TRUE(found) << "the launcher is not drawn";
    }

    float toWindowX(float metres) const { return (metres * 20 - m_left) * m_scale; }
    float toWindowY(float metres) const { return (metres * 20 - m_top) * m_scale; }

    math::float2 launchPoint()
    {
        lua::LuaTable at = host().getTable("rubberBandPos");
        return math::float2(at.getNumber("x"), at.getNumber("y"));
    }

    // The pull that gives the full power, in window pixels.
    float fullPull() const { return std::min(0.25f * std::min(width(), height()), 4.5f * 20 * m_scale); }

    // Takes the loaded shot at its rest point and pulls it by (dx, dy)
    // window pixels, holding it there for a few frames.
    void pullBy(float dx, float dy)
    {
        const math::float2 rest = launchPoint();
        pointAt(toWindowX(rest.x), toWindowY(rest.y));
        press(true);
        for (int k = 1; k <= 4; ++k)
            pointAt(toWindowX(rest.x) + dx * k / 4, toWindowY(rest.y) + dy * k / 4);
    }

    struct Dot
    {
        float t;
        math::float2 at; // metres
    };

    // The preview's dots of the next frame, each with its flight time (from
    // its size) and its place in the world.
    std::vector<Dot> previewDots()
    {
        m_content.quads.clear();
        step();
        const game::Sprite* dot = host().resourceManager()->getSprite("PARTICLE_SLINGDOT");
        std::vector<Dot> dots;
        for (const contenttest::Quad& q : m_content.quads) {
            if (!dot || q.uv != dot->getTextureCoordinates())
                continue;
            const float s = q.state.sx / m_scale;
            // The preview's own dots shrink (s = 1 - t / 3); the script's
            // larger dots at the start of the path are half as large again.
            if (s > 1.0001f)
                continue;
            dots.push_back({3 * (1 - s), math::float2((q.x + dot->getPivotX()) * s / 20, (q.y + dot->getPivotY()) * s / 20)});
        }
        return dots;
    }

    GameObject* currentShot()
    {
        return host().objects().findObject(host().getString("currentVorpName"));
    }

    // The places of the shot after 0, 1, 2 ... physics steps.
    std::vector<math::float2> fly(GameObject* shot, int steps)
    {
        std::vector<math::float2> path;
        path.push_back(math::float2(shot->body->GetPosition().x, shot->body->GetPosition().y));
        for (int frame = 0; frame < 4 * steps && int(path.size()) <= steps; ++frame) {
            step();
            const b2Vec2 p = shot->body->GetPosition();
            if (p.x != path.back().x || p.y != path.back().y)
                path.push_back(math::float2(p.x, p.y));
        }
        return path;
    }
};

} // namespace

// At 1280x720 on level 1 the preview used to start from the rest point while
// the shot left from the pulled one: the whole preview lay 1 to 4 m off.
TEST_F(GameContentAimTest, ThePreviewsFirstDotsLieOnThePathTheShotFlies)
{
    const struct
    {
        float fx, fy;
    } pulls[] = {{-0.7f, 0.5f}, {-0.9f, 0.1f}, {-0.4f, 0.9f}};
    for (const auto& pull : pulls) {
        SCOPED_TRACE(testing::Message() << "pull " << pull.fx << ", " << pull.fy);
        // Each pull on a fresh level: an earlier shot may have ended it.
        openAndSettle(1);
        const float full = fullPull();
        pullBy(pull.fx * full, pull.fy * full);
        const std::vector<Dot> dots = previewDots();
        ASSERT_GE(dots.size(), 10u);
        press(false);
        GameObject* shot = currentShot();
        ASSERT_NE(shot, nullptr);
        ASSERT_NE(shot->body, nullptr);
        const std::vector<math::float2> path = fly(shot, 18);
        ASSERT_GE(path.size(), 19u);
        int compared = 0;
        for (const Dot& d : dots) {
            const float a = d.t * 30;
            const int n = int(std::floor(a));
            if (n + 1 >= int(path.size()))
                continue;
            const math::float2 expected = path[n] + (path[n + 1] - path[n]) * (a - n);
            EXPECT_NEAR(d.at.x, expected.x, 0.05f) << "t " << d.t;
            EXPECT_NEAR(d.at.y, expected.y, 0.05f) << "t " << d.t;
            ++compared;
        }
        EXPECT_GE(compared, 2);
    }
}

// A full pull straight down used to put the shot's centre 0.7 m above the
// ground line, less than its radius: it met the ground at once, counted as
// hit and left no trail.
TEST_F(GameContentAimTest, AFullPullDownwardsLaunchesClearOfTheGround)
{
    const struct
    {
        int level;
        float radius;
    } cases[] = {{1, 0.8f}, {5, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        openAndSettle(c.level);
        hosttest::LogRecorder log;
        pullBy(0, 3 * fullPull());
        press(false);
        ASSERT_TRUE(log.contains("Shot launched at")) << "a full pull launched nothing";
        GameObject* shot = currentShot();
        ASSERT_NE(shot, nullptr);
        ASSERT_NE(shot->body, nullptr);
        EXPECT_FLOAT_EQ(shot->radius, c.radius);
        const float ground = host().getTable("loadedObjects").getNumber("groundLevel");
        EXPECT_LE(shot->body->GetPosition().y + c.radius, ground - 0.2f) << "launched inside the ground";
        for (int i = 0; i < 30; ++i) {
            step();
            if (i == 2) {
                EXPECT_LT(shot->body->GetLinearVelocity().y, -20.0f) << "a pull down launches up";
            }
        }
        EXPECT_FALSE(log.contains("Shot " + shot->name + " hit")) << "hit at launch";
        const Trajectories& trails = host().scene().trajectories();
        EXPECT_GE(trails.points(trails.base()).size(), 5u) << "no trail";
        quitGame();
    }
}
