/*
 * Drives AudioMixer from one thread with clips of known samples and compares the mixed output with
 * values worked out by hand. The helpers of MixerTestUtil.h build the clips and pull one buffer
 * per call; the last argument of mix16 and mix8 counts samples over all channels, not frames. A
 * mixer must be started before playClip accepts a clip. Each mix moves the playing instances on,
 * so the order and size of the mix calls decide what the next one returns, and a stopped or
 * finished instance is let go by a later mix.
 */
#include "MixerTestUtil.h"

#include "audio/AudioClipCursor.h"
#include "io/IOException.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace audiotest;

namespace
{

// Copies are separate instances of one clip on the same track, so their products are summed.
struct Voice
{
    int sample; // a constant clip of this value
    float volume;
    int copies;
};

// The expected value is the raw output sample: signed for 16 bits, an unsigned byte with silence
// at 128 for 8 bits.
struct ArithmeticCase
{
    const char* name;
    int bits;
    std::vector<Voice> voices;
    float trackVolume;
    int expected;
};

// Finite, but far above the range of an int, so a gain converted to an integer without a bound
// would not be representable. Infinity and NaN raise the same question without being finite.
const float HUGE_VOLUME = 1e30f;
const float NAN_VOLUME = std::numeric_limits<float>::quiet_NaN();
const float INF_VOLUME = std::numeric_limits<float>::infinity();

// Output on track 0, mono, so every output sample is one accumulator.
int mixConstant(const ArithmeticCase& c)
{
    audio::AudioMixer mixer;
    mixer.start();
    mixer.setTrackVolume(c.trackVolume, 0);
    for (const Voice& v : c.voices) {
        // The 64 samples outlast the 8 that are mixed, so the output is constant and its first
        // sample can stand for all of it; the loops below check that.
        lang::Ptr<audio::AudioClip> clip = c.bits == 16 ? clip16(std::vector<int16_t>(64, int16_t(v.sample)))
                                                        : clip8(Bytes(64, uint8_t(v.sample)));
        for (int i = 0; i < v.copies; ++i)
            EXPECT_GE(mixer.playClip(clip, v.volume, false, 0), 0);
    }
    if (c.bits == 16) {
        const std::vector<int16_t> out = mix16(mixer, MONO16, 8);
        for (int16_t s : out)
            EXPECT_EQ(s, out[0]);
        return out[0];
    }
    const Bytes out = mix8(mixer, MONO8, 8);
    for (uint8_t s : out)
        EXPECT_EQ(s, out[0]);
    return out[0];
}

} // namespace

TEST(AudioMixer, Arithmetic)
{
    // Products round toward minus infinity: -1001 * 0.5 = -500.5 gives -501, while 1001 gives 500.
    // The tiny gain is lost before the multiplication, since 30000 * 0.0001 would otherwise leave
    // 3. 8-bit samples count from 128: two of 200 make 72 + 72 = 144, and 128 + 144 = 272 is cut
    // to 255; 127 at half volume is -0.5, rounded to -1, so it stays 127; 126 at volume 20 is 128
    // - 40 = 88.
    const ArithmeticCase cases[] = {
        {"full volume passes a sample unchanged", 16, {{1234, 1, 1}}, 1, 1234},
        {"full volume, negative", 16, {{-1234, 1, 1}}, 1, -1234},
        {"two loud clips saturate high", 16, {{30000, 1, 2}}, 1, 32767},
        {"two loud clips saturate low", 16, {{-30000, 1, 2}}, 1, -32768},
        {"half volume truncates a positive product", 16, {{1001, 0.5f, 1}}, 1, 500},
        {"half volume shifts a negative product toward minus infinity", 16, {{-1001, 0.5f, 1}}, 1, -501},
        {"instance and track volume multiply", 16, {{4000, 0.5f, 1}}, 0.5f, 1000},
        {"volume above 1 amplifies", 16, {{10000, 2, 1}}, 1, 20000},
        {"a tiny gain truncates to silence", 16, {{30000, 0.0001f, 1}}, 1, 0},
        {"volume 16 multiplies exactly", 16, {{1000, 16, 1}}, 1, 16000},
        {"volume 16 on a negative sample", 16, {{-1000, 16, 1}}, 1, -16000},
        {"volume 1000 on a small sample", 16, {{3, 1000, 1}}, 1, 3000},
        {"a huge volume saturates high", 16, {{1, HUGE_VOLUME, 1}}, 1, 32767},
        {"a huge volume saturates without wrapping", 16, {{-30000, HUGE_VOLUME, 1}}, 1, -32768},
        {"an infinite volume saturates", 16, {{1000, INF_VOLUME, 1}}, 1, 32767},
        {"an infinite volume on a negative sample", 16, {{-1, INF_VOLUME, 1}}, 1, -32768},
        {"hundreds of huge voices do not wrap the sum", 16, {{32767, HUGE_VOLUME, 300}}, 1, 32767},
        {"hundreds of huge negative voices", 16, {{-32768, HUGE_VOLUME, 300}}, 1, -32768},
        {"NaN volume is silent", 16, {{1000, NAN_VOLUME, 1}, {100, 1, 1}}, 1, 100},
        {"negative volume is silent", 16, {{1000, -1, 1}, {100, 1, 1}}, 1, 100},
        {"track volume 0 is silent", 16, {{1000, 1, 1}}, 0, 0},
        {"8-bit full volume passes a byte unchanged", 8, {{200, 1, 1}}, 1, 200},
        {"8-bit two loud clips saturate high", 8, {{200, 1, 2}}, 1, 255},
        {"8-bit two quiet bytes saturate low", 8, {{20, 1, 2}}, 1, 0},
        {"8-bit half volume, just above the middle", 8, {{129, 0.5f, 1}}, 1, 128},
        {"8-bit half volume, just below the middle", 8, {{127, 0.5f, 1}}, 1, 127},
        {"8-bit volume 20 multiplies exactly", 8, {{129, 20, 1}}, 1, 148},
        {"8-bit volume 20 below the middle", 8, {{126, 20, 1}}, 1, 88},
        {"8-bit huge volume saturates high", 8, {{129, HUGE_VOLUME, 1}}, 1, 255},
        {"8-bit infinite volume saturates low", 8, {{127, INF_VOLUME, 1}}, 1, 0},
        {"8-bit hundreds of huge voices", 8, {{0, HUGE_VOLUME, 300}}, 1, 0},
        {"8-bit NaN volume is silent", 8, {{250, NAN_VOLUME, 1}}, 1, 128},
    };
    for (const ArithmeticCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mixConstant(c), c.expected);
    }
}

TEST(AudioMixer, MonoClipIsWidenedOnStereoOutput)
{
    struct Case
    {
        const char* name;
        int bits;
    };
    for (const Case& c : {Case{"16-bit", 16}, Case{"8-bit", 8}}) {
        SCOPED_TRACE(c.name);
        audio::AudioMixer mixer;
        mixer.start();
        const int frames = 1024;
        if (c.bits == 16) {
            // Two buffers of 1024 frames use 2048 of the 3000 samples, so neither meets the end.
            // The second buffer shows that the cursor moved by the mono bytes read: had it moved
            // by the stereo size, that buffer would begin at sample 2048 instead of 1024.
            const std::vector<int16_t> samples = ramp(3000, -1000);
            mixer.playClip(clip16(samples), 1, false, 0);
            // A 4096-byte stereo buffer reads 2048 bytes of the mono clip.
            for (int buffer = 0; buffer < 2; ++buffer) {
                const std::vector<int16_t> out = mix16(mixer, STEREO16, frames * 2);
                for (int i = 0; i < frames; ++i) {
                    ASSERT_EQ(out[size_t(2 * i)], samples[size_t(buffer * frames + i)]) << i;
                    ASSERT_EQ(out[size_t(2 * i + 1)], samples[size_t(buffer * frames + i)]) << i;
                }
            }
        } else {
            Bytes samples(3000);
            // The cast wraps at 256. Neighbouring bytes still differ, so a channel filled from the
            // next sample would show.
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = uint8_t(i * 13);
            mixer.playClip(clip8(samples), 1, false, 0);
            for (int buffer = 0; buffer < 2; ++buffer) {
                const Bytes out = mix8(mixer, STEREO8, frames * 2);
                for (int i = 0; i < frames; ++i) {
                    ASSERT_EQ(out[size_t(2 * i)], samples[size_t(buffer * frames + i)]) << i;
                    ASSERT_EQ(out[size_t(2 * i + 1)], samples[size_t(buffer * frames + i)]) << i;
                }
            }
        }
    }

    // A stereo clip is read as it is.
    audio::AudioMixer mixer;
    mixer.start();
    const std::vector<int16_t> samples = ramp(100);
    mixer.playClip(clip16(samples, STEREO16), 1, false, 0);
    // 100 samples are 50 stereo frames, the whole clip; widening it by mistake would repeat each
    // sample.
    const std::vector<int16_t> out = mix16(mixer, STEREO16, 100);
    EXPECT_EQ(out, samples);
}

TEST(AudioMixer, LoopingWrapsWithoutAGapAndAnEndLeavesSilence)
{
    audio::AudioMixer mixer;
    mixer.start();
    lang::Ptr<audio::AudioClip> clip = clip16(ramp(10));
    const int looping = mixer.playClip(clip, 1, true, 0);
    const std::vector<int16_t> out = mix16(mixer, MONO16, 32);
    // The 32 samples take three passes of the 10 and two samples of a fourth, so sample 30 is 1
    // again and no zero may appear at a seam.
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(out[size_t(i)], i % 10 + 1) << i;
    mixer.stopClip(looping);

    const int once = mixer.playClip(clip, 1, false, 0);
    std::vector<int16_t> expected = ramp(10);
    expected.resize(32, 0);
    EXPECT_EQ(mix16(mixer, MONO16, 32), expected);
    // The short read is not yet the end; the next buffer's empty read is.
    EXPECT_TRUE(mixer.isClipPlaying(once));
    EXPECT_EQ(mix16(mixer, MONO16, 32), std::vector<int16_t>(32, 0));
    EXPECT_FALSE(mixer.isClipPlaying(once));
    EXPECT_FALSE(mixer.isClipPlaying(clip));
}

TEST(AudioMixer, LoopingClipWithoutDataDoesNotSpin)
{
    audio::AudioMixer mixer;
    mixer.start();
    // The first two clips have no samples: one is empty, the other a WAV with a format chunk and
    // no data chunk. Rewinding them until the buffer is full would never finish, so the mix has to
    // give up on them, yet they go on counting as playing. The one-sample clip does have data and
    // must fill the buffer by repeating 4096 times.
    const int empty = mixer.playClip(clip16({}), 1, true, 0);
    const int wav = mixer.playClip(new audio::AudioClip(nullptr, streamOf(makeWav({{"fmt ", fmtBody(1, 1, 44100, 16)}})),
                                                        io::WAV),
                                   1, true, 0);
    const int tiny = mixer.playClip(clip16({7}), 1, true, 0);
    EXPECT_EQ(mix16(mixer, MONO16, 4096), std::vector<int16_t>(4096, 7));
    EXPECT_TRUE(mixer.isClipPlaying(empty));
    EXPECT_TRUE(mixer.isClipPlaying(wav));
    EXPECT_TRUE(mixer.isClipPlaying(tiny));
}

TEST(AudioMixer, PauseResumeStopAndRestart)
{
    audio::AudioMixer mixer;
    mixer.start();
    lang::Ptr<audio::AudioClip> clip = clip16(ramp(10));
    const int id = mixer.playClip(clip, 1, true, 0);
    // The position can be read off the output: 1 to 4 here, 5 to 8 after the pause, 9, 10, 1, 2
    // after the restart across the loop seam, and 3, 4 at the end. A pause or stop that lost or
    // advanced the position would shift these.
    EXPECT_EQ(mix16(mixer, MONO16, 4), ramp(4, 1));

    mixer.pauseClip(id);
    EXPECT_EQ(mix16(mixer, MONO16, 4), std::vector<int16_t>(4, 0));
    EXPECT_TRUE(mixer.isClipPlaying(id)) << "paused counts as playing";
    mixer.resumeClip(id);
    EXPECT_EQ(mix16(mixer, MONO16, 4), ramp(4, 5));

    // A stopped mixer refuses new instances but keeps the old ones where they were.
    mixer.stop();
    EXPECT_EQ(mixer.playClip(clip, 1, false, 0), -1);
    EXPECT_TRUE(mixer.isClipPlaying(id));
    mixer.start();
    EXPECT_EQ(mix16(mixer, MONO16, 4), (std::vector<int16_t>{9, 10, 1, 2}));

    mixer.pauseClips();
    EXPECT_EQ(mix16(mixer, MONO16, 2), std::vector<int16_t>(2, 0));
    mixer.resumeClips();
    EXPECT_EQ(mix16(mixer, MONO16, 2), (std::vector<int16_t>{3, 4}));

    mixer.stopClip(id);
    EXPECT_FALSE(mixer.isClipPlaying(id)) << "stopped is not playing, even before the next mix";
    EXPECT_EQ(mix16(mixer, MONO16, 2), std::vector<int16_t>(2, 0));

    // Stopped before its first mix: dropped without sounding.
    const int early = mixer.playClip(clip, 1, false, 0);
    mixer.stopClips();
    EXPECT_FALSE(mixer.isClipPlaying(early));
    EXPECT_EQ(mix16(mixer, MONO16, 2), std::vector<int16_t>(2, 0));
}

TEST(AudioMixer, OperationsByClipTouchEveryInstanceOfIt)
{
    audio::AudioMixer mixer;
    mixer.start();
    lang::Ptr<audio::AudioClip> a = clip16(std::vector<int16_t>(100, 1000));
    lang::Ptr<audio::AudioClip> b = clip16(std::vector<int16_t>(100, 10));
    // Two instances of a and one of b, over two tracks: 1000 + 1000 + 10 = 2010, then 500 + 500 +
    // 10 = 1010 once both instances of a are at half volume.
    mixer.playClip(a, 1, true, 0);
    mixer.playClip(a, 1, true, 1);
    mixer.playClip(b, 1, true, 0);
    EXPECT_EQ(mix16(mixer, MONO16, 2), std::vector<int16_t>(2, 2010));
    mixer.setClipVolume(a, 0.5f);
    EXPECT_EQ(mix16(mixer, MONO16, 2), std::vector<int16_t>(2, 1010));
    mixer.pauseClip(a);
    EXPECT_EQ(mix16(mixer, MONO16, 2), std::vector<int16_t>(2, 10));
    mixer.stopClip(a);
    EXPECT_FALSE(mixer.isClipPlaying(a));
    EXPECT_TRUE(mixer.isClipPlaying(b));
    // The stopped instances of a are out of the counts at once, although no mix has run since.
    EXPECT_EQ(mixer.getPlayingClipCount(0), 1);
    EXPECT_EQ(mixer.getPlayingClipCount(1), 0);
    // Nothing matches: nothing changes.
    mixer.setClipVolume(12345, 0.0f);
    mixer.stopClip(a.get());
    EXPECT_EQ(mix16(mixer, MONO16, 2), std::vector<int16_t>(2, 10));
}

TEST(AudioMixer, TrackLimitsAndWhatCountsAgainstThem)
{
    audio::AudioMixer mixer;
    mixer.start();
    lang::Ptr<audio::AudioClip> clip = clip16(std::vector<int16_t>(10, 1));

    // A limit of 0 refuses each play on the track. The two refusals here are also what lets the id
    // check below show that ids still start at 0.
    mixer.setClipCountLimit(2, 0);
    EXPECT_EQ(mixer.playClip(clip, 1, true, 2), -1);
    EXPECT_EQ(mixer.playClip(clip, 1, true, 2), -1);

    mixer.setClipCountLimit(3, 3);
    EXPECT_EQ(mixer.getClipCountLimit(3), 3);
    const int first = mixer.playClip(clip, 1, true, 3);
    const int second = mixer.playClip(clip, 1, true, 3);
    mix16(mixer, MONO16, 4); // active and queued instances both count
    const int third = mixer.playClip(clip, 1, true, 3);
    EXPECT_EQ(std::vector<int>({first, second, third}), std::vector<int>({0, 1, 2})) << "refusals take no id";
    EXPECT_EQ(mixer.getPlayingClipCount(3), 3);
    EXPECT_EQ(mixer.playClip(clip, 1, true, 3), -1);
    mixer.pauseClip(first);
    EXPECT_EQ(mixer.playClip(clip, 1, true, 3), -1) << "paused instances count";
    // With second stopped, first (paused) and third still count against the limit of 3, which
    // leaves one place. The play that takes it gets id 3, as the refused ones used none.
    mixer.stopClip(second);
    EXPECT_EQ(mixer.playClip(clip, 1, true, 3), 3) << "a stopped instance no longer counts";
    EXPECT_EQ(mixer.playClip(clip, 1, true, 3), -1);
    EXPECT_EQ(mixer.playClip(clip, 1, true, 4), 4) << "other tracks are not limited";

    // A non-looping instance stops counting once the mix found its end.
    mixer.setClipCountLimit(5, 1);
    EXPECT_EQ(mixer.playClip(clip, 1, false, 5), 5);
    EXPECT_EQ(mixer.playClip(clip, 1, false, 5), -1);
    // The first mix reads the 10 samples and comes up short; the second reads nothing and ends the
    // instance, which frees the single place on the track.
    mix16(mixer, MONO16, 20);
    mix16(mixer, MONO16, 20);
    EXPECT_EQ(mixer.getPlayingClipCount(5), 0);
    EXPECT_EQ(mixer.playClip(clip, 1, false, 5), 6);

    // Track 3 is full under its old limit of 3 at this point, so the very first of the ten plays
    // would fail if the negative value were not taken as unlimited.
    mixer.setClipCountLimit(3, -7);
    for (int i = 0; i < 10; ++i)
        EXPECT_GE(mixer.playClip(clip, 1, true, 3), 0) << "a negative limit is no limit";
}

TEST(AudioMixer, TrackVolumesAndBadTracks)
{
    audio::AudioMixer mixer;
    struct VolumeCase
    {
        float given;
        float stored;
    };
    // A track volume is held to the range 0 to 1, unlike the volume of an instance, which the
    // arithmetic cases take well above 1. NaN is stored as 0, so it cannot reach the mix.
    for (const VolumeCase& c : {VolumeCase{1.5f, 1.0f}, VolumeCase{-2.0f, 0.0f}, VolumeCase{0.25f, 0.25f},
                                VolumeCase{NAN_VOLUME, 0.0f}}) {
        mixer.setTrackVolume(c.given, 3);
        EXPECT_EQ(mixer.getTrackVolume(3), c.stored) << c.given;
    }
    // A track nobody has set up has full volume and no limit, which reads back as -1.
    EXPECT_EQ(mixer.getTrackVolume(7), 1.0f);
    EXPECT_EQ(mixer.getClipCountLimit(0), -1);

    // Started first, because a stopped mixer also refuses a play, with -1, and the check below is
    // about the track number.
    mixer.start();
    lang::Ptr<audio::AudioClip> clip = clip16({1});
    // Mind the argument order: setTrackVolume takes the track last, but setClipCountLimit takes it
    // first, so the 1 there is the limit.
    const std::vector<std::function<void(int)>> operations = {
        [&](int t) { mixer.playClip(clip, 1, false, t); },
        [&](int t) { mixer.getPlayingClipCount(t); },
        [&](int t) { mixer.setTrackVolume(0.5f, t); },
        [&](int t) { mixer.getTrackVolume(t); },
        [&](int t) { mixer.setClipCountLimit(t, 1); },
    };
    // Valid tracks are 0 to 7, so -1 and 8 are the nearest values on either side.
    for (int track : {-1, 8, 1000}) {
        for (size_t op = 0; op < operations.size(); ++op) {
            SCOPED_TRACE("track " + std::to_string(track) + ", operation " + std::to_string(op));
            try {
                operations[op](track);
                ADD_FAILURE() << "accepted";
            } catch (const lang::Exception& e) {
                EXPECT_EQ(std::string(e.what()), "Track " + std::to_string(track) + " out of bounds! Range [0-7]");
            }
        }
    }
    EXPECT_EQ(mixer.getPlayingClipCount(0), 0) << "a refused play adds nothing";
    // A null clip is refused with -1, not with an exception as a bad track is.
    EXPECT_EQ(mixer.playClip(nullptr, 1, false, 0), -1);
}

namespace
{

// Counts its destructions; optionally throws from getData.
class ProbeClip : public audio::AudioClip
{
public:
    // The counter is borrowed, not owned, so it must still exist when the last reference to the
    // clip goes.
    ProbeClip(int* destroyed, bool throws) : audio::AudioClip(nullptr), m_destroyed(destroyed), m_throws(throws) {}
    ~ProbeClip() override { ++*m_destroyed; }

    // Fills the whole request with zeros and advances the cursor by the same count, so a clip that
    // does not throw has no end and must be stopped. The throwing one leaves before it touches the
    // buffer or the cursor.
    int getData(void* buffer, int bytes, audio::AudioClipCursor* cursor) override
    {
        if (m_throws)
            throw io::IOException(lang::Format("read failed"));
        std::memset(buffer, 0, size_t(bytes));
        cursor->advance(bytes);
        return bytes;
    }
    int channels() const override { return 1; }

private:
    int* m_destroyed;
    bool m_throws;
};

} // namespace

TEST(AudioMixer, DropsTheLastReferenceAtTheMixAfterTheEnd)
{
    audio::AudioMixer mixer;
    mixer.start();
    int destroyed = 0;
    lang::Ptr<audio::AudioClip> clip(new ProbeClip(&destroyed, false));
    const int id = mixer.playClip(clip, 1, true, 0);
    // From here the mixer holds the last reference. Stopping the instance does not release it; the
    // next mix does, so the clip's destructor runs inside the mix call.
    clip = nullptr;
    mix16(mixer, MONO16, 16);
    mixer.stopClip(id);
    EXPECT_EQ(destroyed, 0);
    mix16(mixer, MONO16, 16);
    EXPECT_EQ(destroyed, 1);
}

TEST(AudioMixer, AClipThatThrowsIsEndedAndTheMixGoesOn)
{
    audio::AudioMixer mixer;
    mixer.start();
    int destroyed = 0;
    // The exception must stay inside the mixer: the second voice has to fill this same buffer with
    // 77. The bad instance ends although it was started as looping, and its release is checked
    // after one more mix, as for a stopped clip.
    const int bad = mixer.playClip(new ProbeClip(&destroyed, true), 1, true, 0);
    mixer.playClip(clip16(std::vector<int16_t>(16, 77)), 1, false, 0);
    EXPECT_EQ(mix16(mixer, MONO16, 16), std::vector<int16_t>(16, 77));
    EXPECT_FALSE(mixer.isClipPlaying(bad));
    mix16(mixer, MONO16, 16);
    EXPECT_EQ(destroyed, 1);
}
