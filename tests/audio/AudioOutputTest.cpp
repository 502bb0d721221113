/*
 * Checks the audio output's format rules, its start and stop behaviour, its master volume and the
 * cost of its mixing thread. The format tests need no device and run in the test process. The
 * others run in a child process on OpenAL's null driver, which consumes buffers in real time
 * without making sound. There the probe clip serves as the gauge: how far it has been read shows
 * when and how much the output mixed, while a lookup by thread name shows how many mixing threads
 * exist and what CPU time they used.
 */
#include "OpenAlChild.h"

#include "audio/AudioOutput.h"
#include "audio/AudioOutputImpl.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <thread>

using audio::AudioConfiguration;
using audio::AudioOutput;
using audio::AudioOutputImpl;
using namespace altest;

namespace
{

const std::vector<std::string> NULL_BACK_END = {"ALSOFT_DRIVERS=null"};
// Has to match the name the mixing thread gives itself; otherwise the lookups count 0 threads.
const char* const MIXING_THREAD = "audio-mixing";
const AudioConfiguration STEREO16_44K{2, 16, 44100};

void sleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// The thread names itself once it runs; give it the time, then count.
int mixingThreads()
{
    // A timeout is not reported here: the function then returns 0 and the caller's comparison
    // fails. The extra 50 ms give a second, unwanted thread time to take its name and be counted.
    waitFor([] { return threadCpu(MIXING_THREAD).count > 0; }, 5.0);
    sleepSeconds(0.05);
    return threadCpu(MIXING_THREAD).count;
}

} // namespace

// These throw before any device is opened, so they run in this process.
TEST(AudioOutputFormat, ChecksChannelsThenBitsThenRateWithTheirMessages)
{
    const char* const CHANNELS = "Unsupported count of channels while creating AudioOutput";
    const char* const BITS = "Unsupported bits per sample while creating AudioOutput";
    const char* const RATE = "Unsupported samples per second while creating AudioOutput";
    struct Case
    {
        AudioConfiguration format;
        const char* message;
    };
    // Several rows break more than one rule to pin down the order: 1 channel, 32 bits, 44000 Hz
    // has a bad rate as well, yet the bits are reported.
    const Case cases[] = {
        {{3, 16, 44100}, CHANNELS}, {{0, 16, 44100}, CHANNELS}, {{-1, 8, 8000}, CHANNELS},
        {{3, 24, 44000}, CHANNELS}, // every check fails: the channels are reported
        {{2, 24, 44100}, BITS},     {{1, 0, 22050}, BITS},      {{1, 32, 44000}, BITS},
        {{2, 16, 44000}, RATE},     {{1, 8, 0}, RATE},          {{2, 16, -44100}, RATE},
        {{1, 16, 96001}, RATE},     {{2, 8, 7999}, RATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.channels << " channels, " << c.format.bitsPerSample << " bits, "
                                        << c.format.samplesPerSecond << " Hz");
        // Reaching the line after the constructor means the format was accepted, which is a
        // failure for every row.
        try {
            AudioOutput output(c.format);
            ADD_FAILURE() << "no exception";
        } catch (const lang::Exception& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
}

// Checks fixed sizes first, then the rule behind them over all combinations of channels, bits and
// rate.
TEST(AudioOutputFormat, BufferSizesFollowTheFortiethOfASecondRule)
{
    struct Case
    {
        AudioConfiguration format;
        int bytes;
    };
    // Example for 8-bit stereo at 11025 Hz: 22050 bytes per second / 40 is 551.25, whole frames
    // make that 552, and the next power of two is 1024.
    const Case cases[] = {
        {{2, 16, 44100}, 8192}, // 4410 frames, 4412 bytes raised to a power of two
        {{1, 16, 22050}, 2048},
        {{2, 16, 48000}, 8192},
        {{1, 8, 8000}, 256},
        {{2, 8, 11025}, 1024},
        {{2, 16, 96000}, 16384},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, AudioOutputImpl::bufferSizeFor(c.format))
            << c.format.channels << "/" << c.format.bitsPerSample << "/" << c.format.samplesPerSecond;

    // Every accepted format: whole frames, a power of two, at least 1/40 s and
    // less than twice that (rounded up to frames).
    const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
    for (int channels = 1; channels <= 2; ++channels)
        for (int bits = 8; bits <= 16; bits += 8)
            for (int rate : rates) {
                const AudioConfiguration f{channels, bits, rate};
                ASSERT_TRUE(AudioOutputImpl::isSupportedSampleRate(rate));
                const int size = AudioOutputImpl::bufferSizeFor(f);
                const int frame = channels * bits / 8;
                // Integer division rounds down: mono 8-bit at 11025 Hz gives 275, not 275.6. The
                // added frame in the upper bound makes up for that and for rounding up to frames:
                // 2 * (275 + 1) = 552, and the size is 512.
                const int fortieth = frame * rate / 40;
                // A power of two shares no bit with its predecessor: 8192 & 8191 is 0. Zero would
                // pass as well, but the lower bound below rules it out.
                EXPECT_EQ(0, size & (size - 1)) << size;
                EXPECT_EQ(0, size % frame) << size;
                EXPECT_GE(size, fortieth);
                EXPECT_LT(size, 2 * (fortieth + frame));
            }
}

// The null back end plays nothing but consumes buffers in real time.
TEST(AudioOutputNullBackEnd, StartStopAndStartAgainResumesThePlayingInstances)
{
    inChildProcess(NULL_BACK_END, [] {
        AudioOutput output(STEREO16_44K);
        ASSERT_FALSE(output.impl()->isSilent()) << "the null back end did not open";
        const int buffer = output.impl()->bufferSize();
        ASSERT_EQ(8192, buffer);
        // Sixty seconds of data, far more than the test reads, so the clip cannot end by itself
        // and blur the checks on stopping and resuming.
        lang::Ptr<ProbeClip> clip = new ProbeClip(STEREO16_44K, 60 * bytesPerSecond(STEREO16_44K));

        EXPECT_FALSE(output.isStarted());
        EXPECT_EQ(-1, output.playClip(clip, 1.0f, false, 0)) << "nothing plays before the start";
        EXPECT_TRUE(output.startOutput());
        EXPECT_TRUE(output.startOutput());
        EXPECT_TRUE(output.isStarted());
        EXPECT_EQ(1, mixingThreads()) << "two starts made two threads";

        const int id = output.playClip(clip, 1.0f, false, 0);
        ASSERT_GE(id, 0);
        // The clip was added after the start, so the buffers queued by the start hold none of it.
        // Four buffers read can only come from later refills.
        ASSERT_TRUE(waitFor([&] { return clip->position() >= 4 * buffer; }, 10.0)) << "the thread does not refill";

        output.stopOutput();
        output.stopOutput();
        EXPECT_FALSE(output.isStarted());
        // Checked without waiting: stopOutput() must not return before the thread has ended.
        EXPECT_EQ(0, threadCpu(MIXING_THREAD).count) << "the mixing thread outlived the stop";
        const int atStop = clip->position();
        // A buffer lasts about 46 ms, so a mixer still at work would read about three more in this
        // time.
        sleepSeconds(0.15);
        EXPECT_EQ(atStop, clip->position()) << "mixed while stopped";
        EXPECT_TRUE(output.isClipPlaying(id));

        // The position is compared right after this call, with no wait, so the start has to fill
        // the queue before it returns.
        output.startOutput();
        // The start itself queues six freshly mixed buffers.
        EXPECT_GE(clip->position(), atStop + AudioOutputImpl::BUFFER_COUNT * buffer);
        EXPECT_EQ(1, mixingThreads());
        // Eight buffers are more than the six that the start queues, so at least two must come
        // from the new thread.
        EXPECT_TRUE(waitFor([&] { return clip->position() >= atStop + 8 * buffer; }, 10.0))
            << "no refills after the restart";
        EXPECT_TRUE(output.isClipPlaying(id));
        EXPECT_FALSE(clip->wentBack()) << "the instance restarted instead of resuming";
        output.stopClip(id);
        EXPECT_FALSE(output.isClipPlaying(id));
    });
}

// The value -1 stands for a volume that was not set. The first start replaces it with 1, but must
// leave a value set earlier alone. Exact comparison works because the same float is expected back
// unchanged.
TEST(AudioOutputNullBackEnd, MasterVolumeIsUnsetUntilTheFirstStart)
{
    inChildProcess(NULL_BACK_END, [] {
        {
            AudioOutput output(STEREO16_44K);
            EXPECT_EQ(-1.0f, output.getMasterVolume());
            output.startOutput();
            EXPECT_EQ(1.0f, output.getMasterVolume()) << "the source's maximum gain";
            output.setMasterVolume(0.25f);
            EXPECT_EQ(0.25f, output.getMasterVolume());
            output.stopOutput();
            output.startOutput();
            EXPECT_EQ(0.25f, output.getMasterVolume()) << "a restart must keep a set volume";
        }
        {
            // A new output starts unset again, so this covers setting the volume before any start.
            AudioOutput output(STEREO16_44K);
            output.setMasterVolume(0.3f);
            EXPECT_EQ(0.3f, output.getMasterVolume());
            output.startOutput();
            EXPECT_EQ(0.3f, output.getMasterVolume());
            output.setMasterVolume(2.5f);
            EXPECT_EQ(2.5f, output.getMasterVolume()) << "not clamped";
        }
    });
}

// Compares CPU time and bytes mixed with the steady clock over about one second. The upper bounds
// scale with the time measured, so a slow machine does not break them.
TEST(AudioOutputNullBackEnd, MixingThreadKeepsRealTimeAndLeavesTheCoreFree)
{
    inChildProcess(NULL_BACK_END, [] {
        AudioOutput output(STEREO16_44K);
        lang::Ptr<ProbeClip> clip = new ProbeClip(STEREO16_44K, bytesPerSecond(STEREO16_44K));
        output.startOutput();
        // Played with the third argument true, unlike the other tests: the clip holds one second,
        // but the test needs data for longer than that.
        ASSERT_GE(output.playClip(clip, 1.0f, true, 0), 0);
        // Lets the initial filling of the queue pass, so that the measurement sees steady refills.
        sleepSeconds(0.2);

        const ThreadCpu before = threadCpu(MIXING_THREAD);
        const int readBefore = clip->bytesRead();
        const auto start = std::chrono::steady_clock::now();
        sleepSeconds(1.0);
        const ThreadCpu after = threadCpu(MIXING_THREAD);
        // Bytes read turned into seconds of sound. They are sampled before the elapsed time, so a
        // delay between the two lines can only loosen the bound on mixing ahead.
        const double mixed = double(clip->bytesRead() - readBefore) / bytesPerSecond(STEREO16_44K);
        const double elapsed = secondsSince(start);

        // The CPU times below mean something only if exactly one mixing thread was found.
        ASSERT_EQ(1, after.count);
        // A polling loop that only yields takes the whole second.
        EXPECT_LT(after.seconds - before.seconds, 0.2 * elapsed);
        // Refills follow what the device consumed: never ahead of the clock
        // by more than the queue's lead (a busy machine only mixes less).
        EXPECT_LT(mixed, elapsed + 0.2);
        // And they go on.
        EXPECT_TRUE(waitFor([&] { return clip->bytesRead() - readBefore > bytesPerSecond(STEREO16_44K) / 2; }, 60.0))
            << "the mixing stalled";
    });
}
