/*
 * Exercises the application base class through a small subclass and an OS stub that gives fixed
 * answers. The class keeps one current instance, set by construction and cleared by destruction,
 * so each test has to leave none behind for the next. Touches pass through begin, move, end and
 * cancel into a list matched by id, and activation resets that list together with the keys.
 * Further tests pin key codes and names, path joining and the configuration defaults.
 */
#include "framework/App.h"
#include "framework/OSInterface.h"
#include "io/IOException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using framework::App;
using framework::TouchEvent;

// Only the default data path can be varied; the other answers are constants, enough to make the
// interface concrete.
class TestOS : public framework::OSInterface
{
public:
    std::string defaultPath;

    void loadShaders(const std::string&, bool) override {}
    std::string getDefaultDataPath() override { return defaultPath; }
    void setResolution(int, int) override {}
    void setOrientation(gr::Context::OrientationType) override {}
    void allowSleep(bool) override {}
    bool isSilentProfile() override { return false; }
    void startUpdate() override {}
    void stopUpdate() override {}
    void setFullscreen(bool) override {}
    bool isFullscreen() const override { return false; }
    bool captureMouse(bool) override { return false; }
    bool isMouseCaptured() const override { return false; }
    bool setMousePosition(int, int) override { return false; }
    void setCursor(const std::string&) override {}
};

class TestApp : public App
{
public:
    // The flag is optional and stays owned by the caller, who must keep it alive until the app is
    // destroyed, because the destructor writes to it.
    explicit TestApp(framework::OSInterface* os, bool* destroyed = nullptr) : App(os), m_destroyed(destroyed) {}
    ~TestApp() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    void update(float, gr::Context*, int) override {}
    // Counts the call and then passes it on. The base version is what empties the touch list, so
    // leaving it out would break the checks that the list is empty after cancelling.
    void touchCancel() override
    {
        ++cancels;
        App::touchCancel();
    }

    int cancels = 0;

private:
    bool* m_destroyed;
};

// Reduces the touch list to its ids in list order, so that one comparison covers order, duplicates
// and length.
std::vector<int> ids(const App& app)
{
    std::vector<int> result;
    for (const TouchEvent& t : app.touches())
        result.push_back(t.id);
    return result;
}

class AppTest : public ::testing::Test
{
protected:
    // Declared before the app, which receives its address, so the stub is built first and outlives
    // it.
    TestOS os;
    TestApp app{&os};
};

TEST_F(AppTest, ConstructionMakesTheSingletonAndDestructionClearsIt)
{
    EXPECT_EQ(App::get(), &app);
    EXPECT_TRUE(App::initialized());
    EXPECT_FALSE(app.quitRequested());
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(app.touches().empty());
    for (int k = 0; k < App::KEY_COUNT; ++k)
        EXPECT_FALSE(app.isKeyDown(App::KeyType(k)));
    {
        // A second instance takes over as the current one while the first is still alive. The
        // first does not come back when the second goes, although it exists until the fixture is
        // torn down.
        TestApp second(&os);
        EXPECT_EQ(App::get(), &second);
    }
    // Destroying any one clears the singleton.
    EXPECT_EQ(App::get(), nullptr);
    EXPECT_FALSE(App::initialized());
}

TEST(AppSingletonTest, DeleteAppDeletesThroughTheVirtualDestructor)
{
    // With no instance present this must do nothing and leave the pointer null.
    App::deleteApp();
    EXPECT_EQ(App::get(), nullptr);

    bool destroyed = false;
    // The pointer is not kept, because the constructor registers the object and deleteApp() then
    // finds and deletes it. The null OS shows that neither construction nor destruction needs one.
    new TestApp(nullptr, &destroyed);
    ASSERT_NE(App::get(), nullptr);
    App::deleteApp();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(App::get(), nullptr);
}

// Beginning a touch appends without looking for its id, so id 1 is in the list twice, at indexes 0
// and 2.
TEST_F(AppTest, TouchListKeepsArrivalOrderAndMatchesById)
{
    app.touchBegan({1, 10, 10});
    app.touchBegan({2, 20, 20});
    app.touchBegan({1, 30, 30});
    app.touchBegan({3, 40, 40});

    // Only the first entry with the id is moved, all three fields.
    app.touchMoved({1, 11, 12});
    ASSERT_EQ(app.touches().size(), 4u);
    EXPECT_EQ(app.touches()[0].x, 11);
    EXPECT_EQ(app.touches()[0].y, 12);
    EXPECT_EQ(app.touches()[2].x, 30);

    // Unknown ids change nothing.
    app.touchMoved({9, 0, 0});
    app.touchEnded({9, 0, 0});
    EXPECT_EQ(ids(app), (std::vector<int>{1, 2, 1, 3}));

    // Ending removes every entry with the id, position ignored.
    app.touchEnded({1, 999, 999});
    // Both entries with id 1 are gone, and the touches at 20 and 40 close up in their old order.
    EXPECT_EQ(ids(app), (std::vector<int>{2, 3}));
    EXPECT_EQ(app.touches()[0].x, 20);
    EXPECT_EQ(app.touches()[1].x, 40);

    app.touchCancel();
    EXPECT_TRUE(app.touches().empty());
}

// Gaining and losing activation reset the input alike. Keys and touches are set again in each
// pass, so the second pass does not succeed on what the first one cleared.
TEST_F(AppTest, ActivateClearsKeysAndCancelsTouchesThroughTheOverride)
{
    for (bool active : {true, false}) {
        app.setKeyDown(App::KEY_A, true);
        app.setKeyDown(App::KEY_ZOOM, true);
        app.touchBegan({5, 1, 1});
        // The counter runs on through both passes, so the check is on the step of one. That step
        // also proves the call is made through the virtual method.
        const int before = app.cancels;
        app.activate(active);
        EXPECT_EQ(app.cancels, before + 1) << active;
        EXPECT_TRUE(app.touches().empty()) << active;
        EXPECT_FALSE(app.isKeyDown(App::KEY_A)) << active;
        EXPECT_FALSE(app.isKeyDown(App::KEY_ZOOM)) << active;
    }
}

TEST_F(AppTest, QuitRequestStaysSet)
{
    // The call returns normally: it only records the request and the code for others to read.
    app.quit(3);
    EXPECT_TRUE(app.quitRequested());
    EXPECT_EQ(app.exitCode(), 3);
}

TEST_F(AppTest, BaseOperationsAnswerAsDocumented)
{
    // The answer is true even when the argument is false, so it does not report the state asked
    // for.
    EXPECT_TRUE(app.setControlsPresent(false));
    EXPECT_TRUE(app.activateAudio(false));
    EXPECT_TRUE(app.safeToQuit());
}

TEST(AppKeyNamesTest, NamesByCode)
{
    struct Case
    {
        int code;
        const char* name;
    };
    // The numbers are written out, so inserting a key in the middle of the enum fails here instead
    // of silently shifting the later codes. Names are not uniform: 84 and 90 carry the KEY_
    // prefix, 82 does not.
    const Case cases[] = {
        {0, "NONE"},       {1, "A"},          {26, "Z"},          {27, "PAGEDOWN"},  {33, "RETURN"},
        {40, "ESCAPE"},    {41, "F1"},        {52, "F12"},        {53, "LEFT"},      {56, "DOWN"},
        {57, "LBUTTON"},   {59, "RBUTTON"},   {60, "0"},          {69, "9"},         {70, "MULTIPLY"},
        {81, "SEND"},      {82, "VOLUME_UP"}, {84, "KEY_GAMING_A"}, {89, "DASH"},    {90, "KEY_ZOOM"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(App::toString(App::KeyType(c.code)), c.name) << c.code;
    // One past the last code, 90, so it serves as the loop bound.
    EXPECT_EQ(App::KEY_COUNT, 91);
    EXPECT_EQ(App::KEY_RETURN, 33);
    EXPECT_EQ(App::KEY_0, 60);
    EXPECT_EQ(App::KEY_VOLUME_UP, 82);
    // Keeps the name table in step with the enum: each code below the count needs an entry.
    for (int k = 0; k < App::KEY_COUNT; ++k)
        ASSERT_NE(framework::s_keysz[k], nullptr) << k;
}

TEST_F(AppTest, PathJoinsDefaultPathDataPathAndRelative)
{
    struct Case
    {
        const char* defaultPath;
        const char* dataPath;
        const char* relative;
        const char* expected;
    };
    // Each join gets exactly one slash, whichever side brings its own: "/root/", "/data" and
    // "a.lua" give "/root/data/a.lua". An empty part adds no slash, backslashes become slashes,
    // and ".." removes the segment before it, so "data/sub" with "../a.lua" gives "data/a.lua".
    const Case cases[] = {
        {"", "", "a.lua", "a.lua"},
        {"", "data", "a.lua", "data/a.lua"},
        {"", "data/", "a.lua", "data/a.lua"},
        {"", "data", "/a.lua", "data/a.lua"},
        {"", "data\\sub", "x\\y.png", "data/sub/x/y.png"},
        {"", "data/sub", "../a.lua", "data/a.lua"},
        {"", "data", "./a.lua", "data/a.lua"},
        {"/root", "data", "a.lua", "/root/data/a.lua"},
        {"/root/", "/data", "a.lua", "/root/data/a.lua"},
    };
    for (const Case& c : cases) {
        os.defaultPath = c.defaultPath;
        app.setDataPath(c.dataPath);
        EXPECT_EQ(app.path(c.relative), c.expected) << c.defaultPath << " | " << c.dataPath << " | " << c.relative;
    }
}

TEST_F(AppTest, PathTooLongThrows)
{
    app.setDataPath("data");
    // An overlong result is reported by an exception and not cut short. Here the name alone has
    // 600 characters, before "data/" is put in front.
    EXPECT_THROW(app.path(std::string(600, 'x')), io::IOException);
}

// Position takes no part in comparing, so a test of where a touch is must read x and y itself.
TEST(TouchEventTest, EqualityIsById)
{
    EXPECT_EQ(TouchEvent(1, 2, 3), TouchEvent(1, 7, 8));
    EXPECT_NE(TouchEvent(1, 2, 3), TouchEvent(2, 2, 3));
}

// These values matter beyond construction: the Lua table parser leaves a field as it was when its
// key is absent, so they are what a sparse configuration ends up with.
TEST(ConfigurationTest, Defaults)
{
    const App::Configuration config;
    EXPECT_EQ(config.name, "");
    EXPECT_EQ(config.width, 0);
    EXPECT_EQ(config.height, 0);
    EXPECT_EQ(config.bits, 16);
    EXPECT_TRUE(config.fullscreen);
    EXPECT_TRUE(config.showCursor);
    EXPECT_FALSE(config.depthbuffer);
    EXPECT_FALSE(config.stencilbuffer);
    EXPECT_FALSE(config.captureMouse);
    EXPECT_EQ(config.iconResourceID, 0);
    EXPECT_FALSE(config.debugMemoryAllocs);
    EXPECT_EQ(config.orientation, gr::Context::ORIENTATION_0);
    EXPECT_TRUE(config.autoOrientations.empty());
    EXPECT_EQ(config.framerate, 60);
    EXPECT_TRUE(config.renderer.empty());
    EXPECT_FALSE(config.singleton);
}

} // namespace
