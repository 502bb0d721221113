/*
 * Checks which spinning bodies a frame update gives a rolling sound, when that sound stops, and
 * when the update restarts a stopped audio output. The tests with an output run in a child process
 * and create it through the script before anything uses it. Each update gets a time step of zero,
 * so it reacts to what the script or the test has just set, not to time passing. The last test has
 * no output and stays in the parent process.
 */
#include "FrameFixture.h"

#include "audio/AudioConfiguration.h"
#include "audio/AudioOutput.h"
#include "audio/OpenAlChild.h"
#include "game/Resources.h"

#include <vector>

using hosttest::FrameTest;

namespace
{

// OpenAL is configured once per process: these run in a child on the null
// back end.
const std::vector<std::string> NULL_BACK_END = {"ALSOFT_DRIVERS=null"};

class FrameAudioTest : public FrameTest
{
protected:
    game::Resources& resources() { return *host().resourceManager(); }
    // One second of silence under name.
    void makeClip(const std::string& name)
    {
        audio::AudioConfiguration config;
        config.channels = 2;
        config.bitsPerSample = 16;
        config.samplesPerSecond = 44100;
        // Two channels of 44100 samples make 88200 shorts, one second at the rate above. The call
        // below takes the size in bytes, 176400, so a new rate or channel count must change this
        // buffer too.
        const std::vector<short> silence(2 * 44100, 0);
        resources().createAudio(name, silence.data(), int(silence.size() * sizeof(short)), config);
    }
    bool playing(const std::string& name) { return resources().isAudioPlaying(name); }
};

TEST_F(FrameAudioTest, RollingSoundsOfSpinningCircles)
{
    altest::inChildProcess(NULL_BACK_END, [this] {
        run("_G.res.createAudioOutput(2, 16, 44100)");
        ASSERT_TRUE(resources().startAudioOutput());
        resources().getAudioOutput()->setClipCountLimit(2, 8);
        for (const char* clip : {"roll", "box", "zing"})
            makeClip(clip);
        // With no gravity and five units between the bodies, nothing falls or touches, and the
        // spin set below is the only motion.
        run("setWorldGravity(0, 0) setPhysicsEnabled(true)");
        run("createCircle('wheel', '', 0, 0, 0.5, 1, 0, 0, false, 0)");
        run("createBox('crate', '', 5, 0, 1, 1, 1, 0, 0, true, false, 0)");
        run("createCircle('shot', '', 10, 0, 0.5, 1, 0, 0, true, 0) setColliderType('shot', 3)");
        // This one spins too but is given no rolling sound, so the update must also cope with
        // that.
        run("createCircle('mute', '', 15, 0, 0.5, 1, 0, 0, false, 0)");
        object("wheel")->rollingSound = "roll";
        object("crate")->rollingSound = "box";
        object("shot")->rollingSound = "zing";
        for (const char* name : {"wheel", "crate", "shot", "mute"})
            run(std::string("setAngularVelocity('") + name + "', 10)");
        host().update(0.0f);
        EXPECT_TRUE(playing("roll"));
        // Only circles roll, and bullets never do.
        EXPECT_FALSE(playing("box"));
        EXPECT_FALSE(playing("zing"));
        host().update(0.0f);
        EXPECT_TRUE(playing("roll")) << "a playing sound only changes its volume";

        // Falling asleep sends volume 0 once, which stops the sound.
        run("setSleeping('wheel', true)");
        host().update(0.0f);
        EXPECT_FALSE(playing("roll"));
    });
}

TEST_F(FrameAudioTest, StoppedOutputRestartsWhenAudioIsActiveAndEnabled)
{
    altest::inChildProcess(NULL_BACK_END, [this] {
        run("_G.res.createAudioOutput(2, 16, 44100)");
        audio::AudioOutput* output = resources().getAudioOutput();
        ASSERT_NE(output, nullptr);
        run("settings.audioEnabled = true");
        host().update(0.0f);
        EXPECT_FALSE(output->isStarted()) << "the application's audio is not active";

        ASSERT_TRUE(m_app->activateAudio(true));
        // Stopped by hand, so that a started output further down can only come from an update.
        output->stopOutput();
        // Lua takes 1 and 'yes' as true in a condition, so these cases tell a test for the boolean
        // from a plain truth test.
        for (const char* enabled : {"1", "'yes'", "nil"}) {
            run(std::string("settings.audioEnabled = ") + enabled);
            host().update(0.0f);
            EXPECT_FALSE(output->isStarted()) << "only the boolean true restarts: " << enabled;
        }
        // The script may replace the whole table, even by a number; the update must not throw on
        // it.
        run("settings = 5");
        EXPECT_NO_THROW(host().update(0.0f));
        run("settings = { audioEnabled = true }");
        host().update(0.0f);
        EXPECT_TRUE(output->isStarted());
    });
}

TEST_F(FrameTest, WithoutAnOutputCirclesRollQuietly)
{
    // The clip is never created here either, so both the spinning frame and the one after falling
    // asleep name a sound that nothing can play.
    run("setWorldGravity(0, 0) setPhysicsEnabled(true)");
    run("createCircle('wheel', '', 0, 0, 0.5, 1, 0, 0, false, 0) setAngularVelocity('wheel', 10)");
    object("wheel")->rollingSound = "roll";
    EXPECT_NO_THROW(host().update(0.0f));
    run("setSleeping('wheel', true)");
    EXPECT_NO_THROW(host().update(0.0f));
}

} // namespace
