// The game's own content under the real host and its physics: aiming at the
// launcher with the mouse as a player does. The preview's dots lie on the
// path the same shot then flies, and however steep the pull, the shot starts
// clear of the ground.

#include "ContentHostFixture.h"

#include "game/Resources.h"
#include "game/Sprite.h"
#include "objects/GameObject.h"
#include "physics/b2Body.h"

#include <algorithm>
#include <cmath>
#include <string>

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
    // its size; -1 for the larger dots at the start of the path) and its
    // place in the world.
    std::vector<Dot> allPreviewDots()
    {
        m_content.quads.clear();
        step();
        const game::Sprite* dot = host().resourceManager()->getSprite("PARTICLE_SLINGDOT");
        std::vector<Dot> dots;
        for (const contenttest::Quad& q : m_content.quads) {
            if (!dot || q.uv != dot->getTextureCoordinates())
                continue;
            const float s = q.state.sx / m_scale;
            // The dots along the path shrink from full size at its start to
            // six tenths at 3 s; those at the start of the path are half as
            // large again.
            const float t = s > 1.0001f ? -1 : 3 * (1 - s) / 0.4f;
            dots.push_back({t, math::float2((q.x + dot->getPivotX()) * s / 20, (q.y + dot->getPivotY()) * s / 20)});
        }
        return dots;
    }
    std::vector<Dot> previewDots()
    {
        std::vector<Dot> dots;
        for (const Dot& d : allPreviewDots())
            if (d.t >= 0)
                dots.push_back(d);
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

namespace
{

// The shortest distance from p to the path through the given points.
float distanceToPath(const math::float2& p, const std::vector<math::float2>& path)
{
    float best = 1e9f;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const math::float2 a = path[i], d = path[i + 1] - path[i];
        const float len2 = d.x * d.x + d.y * d.y;
        float u = len2 > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2 : 0;
        u = std::max(0.0f, std::min(1.0f, u));
        const math::float2 q = a + d * u;
        best = std::min(best, std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y)));
    }
    return best;
}

} // namespace

// At 1228x691 on level 4, a pull that dipped the shot into the lake showed
// a preview whose highest point stood at window y 88 while the shot, slowed
// by the water, rose to y 183 only and came down some 150 pixels short.
// Every dot lies on the path the shot then flies, above the water: the dots
// end where that path goes under the surface.
TEST_F(GameContentAimTest, OnTheLakeThePreviewPromisesNoFlightTheShotDoesNotMake)
{
    m_content.contextWidth = 1228;
    m_content.contextHeight = 691;
    const struct
    {
        const char* what;
        // The pointer's place in the window, or (with relative) its offset
        // from the shot in fractions of the full pull.
        bool relative;
        float x, y;
        bool dipped;
    } pulls[] = {
        {"dipped into the lake: dragged to (150, 600)", false, 150, 600, true},
        {"from above the water, landing short in the lake", true, -0.28f, 0.28f, false},
        {"a high lob over the towers", true, -0.6f, 0.75f, false},
    };
    for (const auto& pull : pulls) {
        SCOPED_TRACE(pull.what);
        openAndSettle(4);
        const float surface = -host().getTable("objects").getNumber("waterLevel");
        ASSERT_GT(surface, 0.0f) << "level 4 has no lake";
        const math::float2 rest = launchPoint();
        if (pull.relative)
            pullBy(pull.x * fullPull(), pull.y * fullPull());
        else
            pullBy(pull.x - toWindowX(rest.x), pull.y - toWindowY(rest.y));
        EXPECT_EQ(launchPoint().y > surface, pull.dipped) << "the shot at " << launchPoint().y << " m";
        const std::vector<Dot> dots = allPreviewDots();
        press(false);
        const std::string name = host().getString("currentVorpName");
        ASSERT_NE(host().objects().findObject(name), nullptr) << "no shot launched";
        // The flight, step by step, until it comes down into the water
        // again or meets something.
        hosttest::LogRecorder log;
        std::vector<math::float2> path;
        for (int frame = 0; frame < 4 * 90 && !log.contains("Shot " + name + " hit"); ++frame) {
            GameObject* shot = host().objects().findObject(name);
            if (!shot || !shot->body)
                break;
            const b2Vec2 p = shot->body->GetPosition();
            if (path.empty() || p.x != path.back().x || p.y != path.back().y)
                path.push_back(math::float2(p.x, p.y));
            if (path.size() > 1 && p.y > surface && p.y > path[path.size() - 2].y)
                break;
            step();
        }
        ASSERT_GE(path.size(), 10u);
        float flightTop = path[0].y;
        for (const math::float2& p : path)
            flightTop = std::min(flightTop, p.y);
        // The flight's end (a hit, or the window's side) ends the comparison.
        const float flown = float(path.size() - 1) / 30;
        float previewTop = 1e9f;
        size_t compared = 0;
        for (const Dot& d : dots) {
            EXPECT_LE(d.at.y, surface) << "a dot under the water at (" << d.at.x << ", " << d.at.y << ")";
            previewTop = std::min(previewTop, d.at.y);
            if (d.t > flown)
                continue;
            EXPECT_LE(distanceToPath(d.at, path), 0.05f)
                << "a dot at (" << d.at.x << ", " << d.at.y << ") off the flight, whose top is at " << flightTop;
            ++compared;
        }
        if (compared > 0) {
            EXPECT_GE(previewTop, flightTop - 0.05f) << "the preview rises above the flight";
        }
        if (!pull.dipped) {
            EXPECT_GE(compared, 8u) << "too few dots above the water";
        }
        quitGame();
    }
}

// While a shot was aimed, the trails of the two flights before it were on
// screen, and far from the launcher the aim's dots shrank to the trail's
// size. Only the last flight's trail shows, and every aiming dot, the
// last one too, is drawn larger than every trail dot.
TEST_F(GameContentAimTest, WhileAimingOnlyTheLastTrailShowsAndEveryAimDotIsLargerThanItsDots)
{
    openAndSettle(3);
    const Trajectories& trails = host().scene().trajectories();
    size_t lastTrail = 0;
    for (int shot = 1; shot <= 2; ++shot) {
        SCOPED_TRACE(shot);
        const float full = fullPull();
        pullBy(-0.3f * full, 0.1f * full);
        press(false);
        const std::string name = host().getString("currentVorpName");
        ASSERT_EQ(name, "shot" + std::to_string(shot));
        // A short shot onto the ground: it lies still and goes.
        for (int i = 0; i < 20 * 60 && host().objects().findObject(name); ++i)
            step();
        ASSERT_EQ(host().objects().findObject(name), nullptr) << "the shot did not go";
        lastTrail = trails.points(trails.base()).size();
        ASSERT_GE(lastTrail, 5u) << "the flight left no trail";
    }
    for (int i = 0; i < 10; ++i)
        step();
    const float full = fullPull();
    pullBy(-0.9f * full, 0.4f * full);

    m_content.quads.clear();
    step();
    game::Resources& r = *host().resourceManager();
    std::vector<const math::float2*> trailSprites;
    for (const char* name : {"TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3"}) {
        ASSERT_NE(r.getSprite(name), nullptr) << name;
        trailSprites.push_back(r.getSprite(name)->getTextureCoordinates());
    }
    ASSERT_NE(r.getSprite("PARTICLE_SLINGDOT"), nullptr);
    const math::float2* aimSprite = r.getSprite("PARTICLE_SLINGDOT")->getTextureCoordinates();
    size_t trailDots = 0, aimDots = 0;
    float largestTrail = 0, smallestAim = 1e9f, smallestAimScale = 1e9f;
    for (const contenttest::Quad& q : m_content.quads) {
        const float size = std::max(q.width, q.height) * q.state.sx;
        if (std::find(trailSprites.begin(), trailSprites.end(), q.uv) != trailSprites.end()) {
            ++trailDots;
            largestTrail = std::max(largestTrail, size);
            EXPECT_LE(q.state.alpha, 1.0f);
        } else if (q.uv == aimSprite) {
            ++aimDots;
            smallestAim = std::min(smallestAim, size);
            smallestAimScale = std::min(smallestAimScale, q.state.sx / m_scale);
            EXPECT_EQ(q.state.alpha, 1.0f);
        }
    }
    EXPECT_EQ(trailDots, lastTrail) << "the trails of more than the last flight are drawn";
    ASSERT_GE(aimDots, 15u);
    // The last dot, near 3 s along the path, is the smallest.
    EXPECT_LT(smallestAimScale, 0.7f) << "the preview's last dot is not drawn";
    EXPECT_GE(smallestAim, 1.4f * largestTrail)
        << "an aiming dot of " << smallestAim << " pixels beside trail dots of " << largestTrail;
}
