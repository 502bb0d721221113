#include "HostFixture.h"

#include "audio/AudioOutput.h"
#include "audio/OpenAlChild.h"
#include "game/Resources.h"

using framework::App;

namespace
{

// OpenAL is configured once per process: these run again in a child on the
// null back end.
const std::vector<std::string> NULL_BACK_END = {"ALSOFT_DRIVERS=null"};

class GameAppAudioTest : public hosttest::HostTest
{
protected:
    game::Resources& resources() { return *host().resourceManager(); }
    float settingsVolume() { return host().getTable("settings").getNumber("volume"); }
};

} // namespace

TEST_F(GameAppAudioTest, VolumeKeysStepTheMasterVolumeAndTheSetting)
{
    altest::inChildProcess(NULL_BACK_END, [this] {
        start();
        run("_G.res.createAudioOutput(2, 16, 44100)");
        struct Case
        {
            float volume;
            App::KeyType key;
            float result;
        };
        const Case cases[] = {
            {0.95f, App::KEY_VOLUME_UP, 1.0f}, {0.05f, App::KEY_VOLUME_DOWN, 0.0f}, {0.5f, App::KEY_ADD, 0.6f},
            {0.5f, App::KEY_SUBTRACT, 0.4f},   {1.0f, App::KEY_ADD, 1.0f},
        };
        for (const Case& c : cases) {
            resources().setMasterVolume(c.volume);
            m_app->keyDown(c.key);
            frame();
            EXPECT_NEAR(resources().getMasterVolume(), c.result, 1e-6f) << c.volume << " " << c.key;
            EXPECT_NEAR(settingsVolume(), c.result, 1e-6f) << c.volume << " " << c.key;
        }
        // Both directions in one frame: up, then down.
        resources().setMasterVolume(0.3f);
        m_app->keyDown(App::KEY_VOLUME_UP);
        m_app->keyDown(App::KEY_SUBTRACT);
        frame();
        EXPECT_NEAR(resources().getMasterVolume(), 0.3f, 1e-6f);
        // Without a settings table the keys leave the volume alone.
        run("settings = false");
        m_app->keyDown(App::KEY_VOLUME_UP);
        EXPECT_NO_THROW(frame());
        EXPECT_NEAR(resources().getMasterVolume(), 0.3f, 1e-6f);
    });
}

// A saved volume that is not finite (the Lua text of a save may hold 0/0 or
// 1/0) counts as none: the output gets the full volume, not a gain that is
// not a number.
TEST_F(GameAppAudioTest, TheSavedVolumeIsTheMasterVolumeOfTheScriptsOutput)
{
    altest::inChildProcess(NULL_BACK_END, [this] {
        struct Case
        {
            const char* saved;
            float volume;
        };
        const Case cases[] = {{"volume = 0.4", 0.4f}, {"volume = 0/0", 1.0f}, {"volume = 1/0", 1.0f},
                              {"volume = -1/0", 1.0f}, {"volume = 'loud'", 1.0f}};
        for (const Case& c : cases) {
            writeSave("settings.lua", c.saved);
            // The output made at start-up exists before the volume is applied
            // only when the game script makes it at its top level.
            writeGameScript(std::string(hosttest::GOOD_SCRIPT) + "_G.res.createAudioOutput(2, 16, 44100)");
            start();
            EXPECT_NEAR(resources().getMasterVolume(), c.volume, 1e-6f) << c.saved;
            m_app.reset();
        }
    });
}

TEST_F(GameAppAudioTest, ActivationStartsTheOutputOnlyWhenTheSettingsAllowIt)
{
    altest::inChildProcess(NULL_BACK_END, [this] {
        start();
        run("_G.res.createAudioOutput(2, 16, 44100)");
        audio::AudioOutput* output = resources().getAudioOutput();
        ASSERT_NE(output, nullptr);

        run("settings.audioEnabled = false");
        EXPECT_TRUE(m_app->activateAudio(true));
        EXPECT_TRUE(m_app->isAudioActive());
        EXPECT_FALSE(output->isStarted());

        run("settings.audioEnabled = 'yes'"); // not a boolean: audio counts as enabled
        EXPECT_TRUE(m_app->activateAudio(true));
        EXPECT_TRUE(output->isStarted());

        EXPECT_TRUE(m_app->activateAudio(false));
        EXPECT_FALSE(m_app->isAudioActive());
        EXPECT_FALSE(output->isStarted());
    });
}

TEST_F(GameAppAudioTest, WithoutAnOutputActivationAnswersTrue)
{
    start();
    EXPECT_TRUE(m_app->activateAudio(true));
    EXPECT_TRUE(m_app->isAudioActive());
    EXPECT_TRUE(m_app->activateAudio(false));
    EXPECT_FALSE(m_app->isAudioActive());
}
