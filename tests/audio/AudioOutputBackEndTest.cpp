/*
 * Runs the audio output in child processes, because OpenAL Soft takes its driver choice from the
 * environment and a configuration file. In the wave test the parent writes one configuration per
 * case; the child plays half a second of a probe clip, closes the device to complete the file,
 * then compares the recorded samples with what a separate mixer produces, scaled by the master
 * volume. In the test without a device the child checks that clips still end in real time, that
 * the mixing thread uses little CPU and that the loss of sound is logged once.
 */
#include "OpenAlChild.h"

#include "audio/AudioMixer.h"
#include "audio/AudioOutput.h"
#include "audio/AudioOutputImpl.h"
#include "lang/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <thread>

using audio::AudioConfiguration;
using audio::AudioOutput;
using audio::AudioOutputImpl;
using namespace altest;

namespace
{

// Carries the path of the recording from parent to child. The configuration file tells OpenAL
// where to write; this variable tells the test where to read.
const char* const WAVE_FILE_VARIABLE = "TUMBLE_OPENAL_WAVE_FILE";

void sleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Playing time of one queue buffer: 8192 bytes at 176400 bytes per second last about 0.046 s.
double bufferSeconds(const AudioConfiguration& f)
{
    return double(AudioOutputImpl::bufferSizeFor(f)) / bytesPerSecond(f);
}

// What the wave back end wrote: its format and the 16-bit samples.
struct WaveFile
{
    int channels = 0;
    int rate = 0;
    // Stays 0 until a format chunk has been read, which is how parseWave notices that none came
    // before the data.
    int bits = 0;
    std::vector<int16_t> samples;
};

// Walks the RIFF chunks and stops at the first data chunk. Succeeds only for 16-bit samples whose
// format chunk came first. Samples are appended, so pass a fresh WaveFile.
bool parseWave(const std::string& bytes, WaveFile& wave)
{
    // Little-endian whatever the host: bytes 0x44 0xAC give 0xAC44 = 44100. The uint8_t cast keeps
    // bytes from 0x80 up from being sign-extended. Neither helper checks bounds, so the caller has
    // to.
    auto u16 = [&](size_t at) { return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // The length test must come first: compare() throws when its offset lies beyond the end of the
    // string.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = u32(at + 4);
        const size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            wave.channels = int(u16(body + 2));
            wave.rate = int(u32(body + 4));
            wave.bits = int(u16(body + 14));
        } else if (id == "data") {
            // The writer may not have fixed the size yet: take what is there.
            const size_t end = std::min(bytes.size(), body + size);
            // Stopping at i + 1 < end drops an odd last byte instead of reading past the data.
            for (size_t i = body; i + 1 < end; i += 2)
                wave.samples.push_back(int16_t(u16(i)));
            return wave.bits == 16 && wave.channels > 0;
        }
        // RIFF pads chunks to an even length without counting the pad byte: a chunk of size 7
        // occupies 8 bytes.
        at = body + size + (size & 1);
    }
    return false;
}

// The output's mixer on its own: what a separate mixer makes of the clip,
// buffer after buffer, as 16-bit samples (8-bit PCM widened as OpenAL does).
std::vector<int> mixedPcm(const AudioConfiguration& f, int clipBytes)
{
    audio::AudioMixer mixer;
    mixer.start();
    lang::Ptr<ProbeClip> clip = new ProbeClip(f, clipBytes);
    const int id = mixer.playClip(clip, 1.0f, false, 0);
    const int buffer = AudioOutputImpl::bufferSizeFor(f);
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> one(size_t(buffer), 0);
    while (mixer.isClipPlaying(id)) {
        if (f.bitsPerSample == 16)
            mixer.mixUnlimited16(f, one.data(), unsigned(buffer));
        else
            mixer.mixUnlimited8(f, one.data(), unsigned(buffer));
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    std::vector<int> samples;
    // Whole buffers are mixed, so the last one runs past the clip: 88200 bytes need 11 buffers of
    // 8192, or 90112 bytes. The surplus is cut off here.
    const size_t clipped = std::min(bytes.size(), size_t(clipBytes));
    if (f.bitsPerSample == 16) {
        for (size_t i = 0; i + 1 < clipped; i += 2)
            samples.push_back(int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8)));
    } else {
        // 8-bit PCM is unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        for (size_t i = 0; i < clipped; ++i)
            samples.push_back((int(bytes[i]) - 128) * 256);
    }
    return samples;
}

struct WaveCase
{
    const char* name;
    AudioConfiguration format;
    float masterVolume; // below 0: never set
};

// The parent passes an index into this table and the child looks its case up with childCase().
const WaveCase WAVE_CASES[] = {
    {"stereo 16-bit", {2, 16, 44100}, -1.0f},
    {"stereo 16-bit at master volume 0.5", {2, 16, 44100}, 0.5f},
    {"mono 16-bit", {1, 16, 22050}, -1.0f},
    {"stereo 8-bit", {2, 8, 22050}, -1.0f},
};

// Channels and frequency equal those of the clip, so that OpenAL has nothing to remix or resample.
// The sample type is int16 for the 8-bit case too, since parseWave accepts no other.
std::string waveConfiguration(const WaveCase& c, const std::string& file)
{
    // No dither and no limiter, so that unity gain is exact.
    return std::string("[general]\ndrivers = wave\nchannels = ") + (c.format.channels == 1 ? "mono" : "stereo") +
           "\nsample-type = int16\nfrequency = " + std::to_string(c.format.samplesPerSecond) +
           "\noutput-limiter = false\ndither = false\n[wave]\nfile = " + file + "\n";
}

void playAndCompare(const WaveCase& c, const std::string& file)
{
    const AudioConfiguration& f = c.format;
    const int frame = f.channels * f.bitsPerSample / 8;
    // Half a second, rounded down to whole frames: 88200 bytes for 16-bit stereo at 44100 Hz.
    const int clipBytes = bytesPerSecond(f) / 2 / frame * frame;
    {
        AudioOutput output(f);
        ASSERT_FALSE(output.impl()->isSilent()) << "the wave back end did not open";
        // Set before the start, so that the first recorded sample already has the gain. The
        // negative cases leave the volume alone and are compared at gain 1.
        if (c.masterVolume >= 0.0f)
            output.setMasterVolume(c.masterVolume);
        output.startOutput();
        lang::Ptr<ProbeClip> clip = new ProbeClip(f, clipBytes);
        const int id = output.playClip(clip, 1.0f, false, 0);
        ASSERT_GE(id, 0);
        ASSERT_TRUE(waitFor([&] { return !output.isClipPlaying(id); }, 20.0)) << "the clip never ended";
        // The clip's end is still queued: let the six buffers play out.
        sleepSeconds(AudioOutputImpl::BUFFER_COUNT * bufferSeconds(f) + 0.4);
    } // closing the device completes the file

    WaveFile wave;
    ASSERT_TRUE(parseWave(readFile(file), wave)) << "no readable wave file " << file;
    ASSERT_EQ(f.channels, wave.channels);
    ASSERT_EQ(f.samplesPerSecond, wave.rate);

    // Same format, clip length and buffer size as in the playback above, so the two sequences can
    // be compared index by index.
    const std::vector<int> mixed = mixedPcm(f, clipBytes);
    const double gain = c.masterVolume >= 0.0f ? c.masterVolume : 1.0;
    // Silence is exact zeros before the clip, whose first frame is loud.
    size_t start = 0;
    while (start < wave.samples.size() && wave.samples[start] == 0)
        ++start;
    // The first nonzero sample may belong to the second channel. Index 1001 in stereo goes back to
    // 1000, the start of its frame.
    start -= start % size_t(f.channels);
    ASSERT_LT(start, wave.samples.size()) << "nothing was played";
    // Also keeps the index start + i in the loop below inside the recording.
    ASSERT_GE(wave.samples.size(), start + mixed.size()) << "the end of the clip was not played";

    size_t mismatches = 0;
    for (size_t i = 0; i < mixed.size(); ++i) {
        // Rounds to the nearest integer: 1001 at gain 0.5 is 500.5 and gives 501, so recorded
        // values from 499 to 503 pass.
        const double expected = std::floor(mixed[i] * gain + 0.5);
        // The counter advances for each sample out of tolerance, but only the first five are
        // printed; the total is checked after the loop.
        if (std::fabs(wave.samples[start + i] - expected) > 2.0 && mismatches++ < 5)
            ADD_FAILURE() << "sample " << i << " (frame " << i / size_t(f.channels) << "): played "
                          << wave.samples[start + i] << ", mixed " << mixed[i] << " at gain " << gain;
    }
    EXPECT_EQ(0u, mismatches) << "of " << mixed.size() << " samples";
    // Nothing repeated after the clip: the rest is silence.
    size_t loud = 0;
    for (size_t i = start + mixed.size(); i < wave.samples.size(); ++i)
        loud += std::abs(wave.samples[i]) > 2 ? 1 : 0;
    EXPECT_EQ(0u, loud) << "samples after the clip";
}

// Counts log events whose message contains the given text. The mutex allows events to arrive on
// one thread while another calls count().
class LogCounter : public lang::log::Listener
{
public:
    explicit LogCounter(const std::string& text) : m_text(text) {}
    void onLogEvent(const lang::log::Event& event) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (event.message.find(m_text) != std::string::npos)
            ++m_count;
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

private:
    std::string m_text;
    std::mutex m_mutex;
    int m_count = 0;
};

// Child side of the test without a device. It expects the output to behave as usual apart from
// isSilent(): volume, track limits, clip ends, stop and restart.
void runWithoutDevice()
{
    LogCounter soundOff("Sound is off");
    // Registered before the output exists, because the message is expected from the constructor.
    lang::log::addListener(&soundOff);
    {
        const AudioConfiguration f{1, 8, 8000}; // 256-byte buffers of 32 ms
        const double lead = AudioOutputImpl::BUFFER_COUNT * bufferSeconds(f);
        AudioOutput output(f);
        EXPECT_TRUE(output.impl()->isSilent());
        EXPECT_EQ(1, soundOff.count());
        EXPECT_EQ(-1.0f, output.getMasterVolume());

        EXPECT_TRUE(output.startOutput());
        EXPECT_TRUE(output.isStarted());
        EXPECT_EQ(1.0f, output.getMasterVolume());
        output.setMasterVolume(0.5f);
        EXPECT_EQ(0.5f, output.getMasterVolume());

        // A clip ends on time and frees its place on a track of limit 1.
        const double clipSeconds = 0.6;
        output.setClipCountLimit(3, 1);
        // 0.6 s at 8000 bytes per second is 4800 bytes, just under 19 buffers. A frame is one byte
        // here, so no rounding to frames is needed.
        lang::Ptr<ProbeClip> clip = new ProbeClip(f, int(clipSeconds * bytesPerSecond(f)));
        const auto played = std::chrono::steady_clock::now();
        const int id = output.playClip(clip, 1.0f, false, 3);
        ASSERT_GE(id, 0);
        EXPECT_EQ(-1, output.playClip(clip, 1.0f, false, 3)) << "the track is full";
        ASSERT_TRUE(waitFor([&] { return !output.isClipPlaying(id); }, 60.0)) << "the clip never ended";
        // With a lead of 6 * 0.032 = 0.192 s, the lower bound below is 0.6 - 0.192 - 0.05 = 0.358
        // s.
        const double took = secondsSince(played);
        // Mixing runs at most the queue's lead ahead of the clock (a busy
        // machine only makes it later).
        EXPECT_GT(took, clipSeconds - lead - 0.05);
        EXPECT_EQ(0, output.getPlayingClipCount(3));
        EXPECT_GE(output.playClip(clip, 1.0f, false, 3), 0) << "the track did not free up";

        // Running silently is no reason to spin.
        const ThreadCpu before = threadCpu("audio-mixing");
        const auto start = std::chrono::steady_clock::now();
        sleepSeconds(0.5);
        const ThreadCpu after = threadCpu("audio-mixing");
        EXPECT_EQ(1, after.count);
        // The budget is a fifth of the time really elapsed, about 0.1 s of CPU here, so it grows
        // when the sleep overruns.
        EXPECT_LT(after.seconds - before.seconds, 0.2 * secondsSince(start));

        // Stop, restart and stop again neither hang nor log again.
        output.stopOutput();
        EXPECT_FALSE(output.isStarted());
        output.startOutput();
        sleepSeconds(0.1);
        output.stopOutput();
        // Left running on purpose of the scope's end: the destructor has to deal with a started
        // output.
        output.startOutput();
    }
    EXPECT_EQ(1, soundOff.count()) << "sound-off is logged once";
    // Comes after the inner scope, so messages from the output's destruction are counted too, and
    // before soundOff itself goes away.
    lang::log::removeListener(&soundOff);
}

struct NoDeviceCase
{
    const char* name;
    // The child does not look at this flag; the case reaches it through the environment alone, and
    // both cases must end in the same silent state.
    bool waveWithoutFile; // else a driver list of unknown drivers
};

const NoDeviceCase NO_DEVICE_CASES[] = {
    {"unknown drivers only", false},
    {"wave driver without a file", true},
};

} // namespace

// One body serves both processes: the child plays the case it was given and returns, while the
// parent goes on to the loop that prepares and launches the children.
TEST(AudioOutputWaveBackEnd, PlayedPcmEqualsTheMixedPcm)
{
    if (inChild()) {
        const char* file = std::getenv(WAVE_FILE_VARIABLE);
        ASSERT_NE(nullptr, file);
        playAndCompare(WAVE_CASES[childCase()], file);
        return;
    }
    for (size_t i = 0; i < sizeof(WAVE_CASES) / sizeof(WAVE_CASES[0]); ++i) {
        SCOPED_TRACE(WAVE_CASES[i].name);
        TempDir work;
        ASSERT_FALSE(work.path().empty());
        const std::string conf = work.file("alsoft.conf");
        const std::string wave = work.file("played.wav");
        writeFile(conf, waveConfiguration(WAVE_CASES[i], wave));
        // The child runs while work is in scope, as it needs the directory for both the
        // configuration and the recording.
        runInChild({"ALSOFT_CONF=" + conf, std::string(WAVE_FILE_VARIABLE) + "=" + wave}, int(i));
    }
}

// Reaches the silent state in two ways, through driver names that do not exist and through a wave
// driver that has no file to write, and runs the same checks for each.
TEST(AudioOutputWithoutDevice, RunsSilentlyInRealTime)
{
    if (inChild()) {
        runWithoutDevice();
        return;
    }
    for (size_t i = 0; i < sizeof(NO_DEVICE_CASES) / sizeof(NO_DEVICE_CASES[0]); ++i) {
        SCOPED_TRACE(NO_DEVICE_CASES[i].name);
        TempDir work;
        ASSERT_FALSE(work.path().empty());
        std::vector<std::string> environment;
        if (NO_DEVICE_CASES[i].waveWithoutFile) {
            const std::string conf = work.file("alsoft.conf");
            writeFile(conf, "[general]\ndrivers = wave\n[wave]\nfile =\n");
            environment.push_back("ALSOFT_CONF=" + conf);
        } else {
            environment.push_back("ALSOFT_DRIVERS=tumble-no-such-driver,another-missing-one");
        }
        runInChild(environment, int(i));
    }
}
