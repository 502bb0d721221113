/*
 * Sums the playing instances into 32-bit accumulators and clamps the result to 16-bit or 8-bit
 * samples. playClip puts an instance into m_queue; the next mix moves it to m_active, fetches its
 * PCM, scales it by clip and track volume and adds it in. Pausing, stopping and volume changes
 * only set values on instances in either list, so a stopped one stays listed until a flush removes
 * it. Both mix calls use the same fetch and mix buffers, so they must not overlap.
 */
#include "audio/AudioMixer.h"

#include "audio/AudioClip.h"
#include "lang/Exception.h"
#include "lang/Format.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace audio
{

namespace
{

using Lock = lang::MutexLock;

// Accumulators stay within +-2^30, far outside what the final store keeps, so
// no sum of contributions wraps however many instances play.
const int64_t ACCUMULATOR_LIMIT = int64_t(1) << 30;

// A loud 16-bit contribution can reach about 2^34, so the addition is made in 64 bits and clamped
// before it is narrowed.
inline int32_t accumulate(int32_t sum, int64_t contribution)
{
    const int64_t s = int64_t(sum) + contribution;
    return int32_t(s > ACCUMULATOR_LIMIT ? ACCUMULATOR_LIMIT : (s < -ACCUMULATOR_LIMIT ? -ACCUMULATOR_LIMIT : s));
}

// One sample's share: gain times sample in 64 bits (at most 2^31 times 2^15),
// shifted right arithmetically by the gain's fraction bits.
inline int64_t contribution(int64_t gain, int32_t sample, int fractionBits)
{
    // With 12 fraction bits, half volume is a gain of 2048, and a sample of 1000 gives 2048000 >>
    // 12 = 500. The shift rounds down, so a sample of -1 at that gain stays -1.
    return (gain * sample) >> fractionBits;
}

// Truncates toward zero like the plain conversion; a NaN or a negative product
// gives 0, one beyond the int range the largest gain.
inline int64_t toGain(float product)
{
    if (!(product > 0.0f))
        return 0;
    // 2^31 is exact in float; every float below it converts without overflow.
    if (product >= 2147483648.0f)
        return AudioMixer::MAX_GAIN;
    return static_cast<int64_t>(product);
}

// The mix operations take an unsigned byte count; buffers beyond 2 GB are not
// mixed past that mark.
inline unsigned clampBytes(unsigned bytes)
{
    return bytes > unsigned(INT_MAX) ? unsigned(INT_MAX) : bytes;
}

} // namespace

AudioMixer::AudioMixer() : m_nextId(0), m_started(false)
{
    for (int i = 0; i < TRACK_COUNT; ++i) {
        m_trackVolumes[i].store(1.0f);
        m_clipCountLimits[i].store(-1);
    }
}

AudioMixer::~AudioMixer()
{
    // Taking the mutex lets a caller inside a locked section finish before the members go. Calls
    // that begin later are not held off, so callers must be done with the mixer by now.
    m_mutex.lock();
    m_started.store(false);
    m_mutex.unlock();
}

void AudioMixer::start() { m_started.store(true); }
void AudioMixer::stop() { m_started.store(false); }
bool AudioMixer::isStarted() const { return m_started.load(); }

void AudioMixer::checkTrack(int track)
{
    if (track < 0 || track >= TRACK_COUNT)
        throw lang::Exception(lang::Format("Track {0} out of bounds! Range [0-{1}]", track, TRACK_COUNT - 1));
}

int AudioMixer::playClip(AudioClip* clip, float volume, bool loop, int track)
{
    // This comes before the track check, so a bad track throws only while the mixer is started.
    if (!m_started.load())
        return -1;
    // Counting also checks the track, so it has to come before the track is used as an index
    // below.
    const int count = getPlayingClipCount(track);
    const int limit = m_clipCountLimits[track].load();
    // A negative limit, taken as unsigned, is never reached.
    if (unsigned(count) >= unsigned(limit))
        return -1;
    if (!clip)
        return -1;

    Lock lock(m_mutex);
    AudioClipInstance instance;
    instance.clip = clip;
    // Every start gets its own cursor at 0, so one clip can play several times at once from
    // different positions.
    instance.cursor = new AudioClipCursor();
    instance.setVolume(volume);
    // m_nextId is a plain int, so it is changed only under the lock.
    instance.id = m_nextId++;
    instance.track = track;
    instance.loop = loop;
    m_queue.push_back(instance);
    return instance.id;
}

// Runs action on each matching instance in both lists, so a sound that is started but not yet
// mixed can be counted, paused or stopped too. The lock is held throughout, and a slow action
// would delay the next flush.
template <class Match, class Action> void AudioMixer::forEachInstance(Match match, Action action)
{
    Lock lock(m_mutex);
    for (AudioClipInstance& instance : m_active)
        if (match(instance))
            action(instance);
    for (AudioClipInstance& instance : m_queue)
        if (match(instance))
            action(instance);
}

int AudioMixer::getPlayingClipCount(int track)
{
    checkTrack(track);
    int count = 0;
    // Ended instances stay listed until a flush. Leaving them out frees a stopped sound's place on
    // the track at once.
    forEachInstance([track](const AudioClipInstance& i) { return i.track == track && !i.isEnded(); },
                    [&count](AudioClipInstance&) { ++count; });
    return count;
}

bool AudioMixer::isClipPlaying(AudioClip* clip)
{
    bool playing = false;
    forEachInstance([clip](const AudioClipInstance& i) { return i.clip.get() == clip && !i.isEnded(); },
                    [&playing](AudioClipInstance&) { playing = true; });
    return playing;
}

bool AudioMixer::isClipPlaying(int id)
{
    bool playing = false;
    forEachInstance([id](const AudioClipInstance& i) { return i.id == id && !i.isEnded(); },
                    [&playing](AudioClipInstance&) { playing = true; });
    return playing;
}

namespace
{
// Matches all instances of a clip, on whatever track, where ById picks out a single start of it.
struct ByClip
{
    AudioClip* clip;
    bool operator()(const AudioClipInstance& i) const { return i.clip.get() == clip; }
};
struct ById
{
    int id;
    bool operator()(const AudioClipInstance& i) const { return i.id == id; }
};
struct All
{
    bool operator()(const AudioClipInstance&) const { return true; }
};
} // namespace

void AudioMixer::pauseClip(AudioClip* clip)
{
    forEachInstance(ByClip{clip}, [](AudioClipInstance& i) { i.setPaused(true); });
}

void AudioMixer::pauseClip(int id)
{
    forEachInstance(ById{id}, [](AudioClipInstance& i) { i.setPaused(true); });
}

void AudioMixer::resumeClip(int id)
{
    forEachInstance(ById{id}, [](AudioClipInstance& i) { i.setPaused(false); });
}

void AudioMixer::stopClip(AudioClip* clip)
{
    forEachInstance(ByClip{clip}, [](AudioClipInstance& i) { i.setEnded(true); });
}

void AudioMixer::stopClip(int id)
{
    forEachInstance(ById{id}, [](AudioClipInstance& i) { i.setEnded(true); });
}

void AudioMixer::setClipVolume(AudioClip* clip, float volume)
{
    forEachInstance(ByClip{clip}, [volume](AudioClipInstance& i) { i.setVolume(volume); });
}

void AudioMixer::setClipVolume(int id, float volume)
{
    forEachInstance(ById{id}, [volume](AudioClipInstance& i) { i.setVolume(volume); });
}

void AudioMixer::pauseClips()
{
    forEachInstance(All{}, [](AudioClipInstance& i) { i.setPaused(true); });
}

void AudioMixer::resumeClips()
{
    forEachInstance(All{}, [](AudioClipInstance& i) { i.setPaused(false); });
}

void AudioMixer::stopClips()
{
    forEachInstance(All{}, [](AudioClipInstance& i) { i.setEnded(true); });
}

void AudioMixer::setTrackVolume(float volume, int track)
{
    checkTrack(track);
    // A NaN is not within 0..1 either; it is stored as silence.
    const float clamped = volume > 1.0f ? 1.0f : (volume >= 0.0f ? volume : 0.0f);
    m_trackVolumes[track].store(clamped);
}

float AudioMixer::getTrackVolume(int track) const
{
    checkTrack(track);
    return m_trackVolumes[track].load();
}

void AudioMixer::setClipCountLimit(int track, int limit)
{
    checkTrack(track);
    m_clipCountLimits[track].store(limit);
}

int AudioMixer::getClipCountLimit(int track) const
{
    checkTrack(track);
    return m_clipCountLimits[track].load();
}

void AudioMixer::flushQueueAndRemoveEndedClips()
{
    Lock lock(m_mutex);
    // The queue is appended before the removal, so a sound stopped before its first mix is dropped
    // without being heard.
    m_active.insert(m_active.end(), m_queue.begin(), m_queue.end());
    m_active.erase(std::remove_if(m_active.begin(), m_active.end(),
                                  [](const AudioClipInstance& i) { return i.isEnded(); }),
                   m_active.end());
    // The queue's copies also hold references to clip and cursor; clearing them leaves those in
    // the active list.
    m_queue.clear();
}

void AudioMixer::prepareBuffers(unsigned fetchBytes, unsigned accumulators)
{
    // Rounds up so that an odd byte count fits: 5 bytes need 3 elements.
    const size_t fetchSamples = (size_t(fetchBytes) + 1) / 2;
    if (m_fetchBuffer.size() < fetchSamples)
        m_fetchBuffer.resize(fetchSamples);
    if (m_mixBuffer.size() < accumulators)
        m_mixBuffer.resize(accumulators);
    // Only the accumulators of this mix are cleared. The buffers never shrink, so elements beyond
    // them may hold old sums.
    std::fill(m_mixBuffer.begin(), m_mixBuffer.begin() + accumulators, 0);
}

void AudioMixer::mixUnlimited16(const AudioConfiguration& output, void* buffer, unsigned bytes)
{
    bytes = clampBytes(bytes);
    const unsigned samples = bytes / 2;
    prepareBuffers(bytes, samples);
    flushQueueAndRemoveEndedClips();

    int32_t* acc = m_mixBuffer.data();
    const int16_t* fetched = m_fetchBuffer.data();
    for (AudioClipInstance& instance : m_active) {
        if (instance.isPaused() || instance.isEnded())
            continue;
        // A clip volume of 0.5 on a track at 0.5 gives 0.25 * 4096 = 1024, a quarter in fixed
        // point.
        const int64_t gain =
            toGain(instance.volume() * m_trackVolumes[instance.track].load(std::memory_order_relaxed) * 4096.0f);
        const bool wide = output.channels == 2 && instance.clip->channels() == 1;
        // A stereo buffer of 4096 bytes holds 1024 frames, for which a mono 16-bit clip needs 2048
        // bytes.
        const int want = int(wide ? bytes / 2 : bytes);
        // The fetch comes before the gain check, so a silenced instance still moves on and can
        // reach its end.
        int got = instance.fetchData(m_fetchBuffer.data(), want);
        if (gain <= 0 || got <= 0)
            continue;
        // After a short read the remaining accumulators simply get no share from this instance.
        const int n = std::min(got, want) / 2;
        if (wide) {
            for (int i = 0; i < n; ++i) {
                const int64_t c = contribution(gain, fetched[i], 12);
                // n is at most a quarter of bytes, so 2 * i + 1 stays below samples.
                acc[2 * i] = accumulate(acc[2 * i], c);
                acc[2 * i + 1] = accumulate(acc[2 * i + 1], c);
            }
        } else {
            for (int i = 0; i < n; ++i)
                acc[i] = accumulate(acc[i], contribution(gain, fetched[i], 12));
        }
    }

    unsigned char* out = static_cast<unsigned char*>(buffer);
    for (unsigned i = 0; i < samples; ++i) {
        const int32_t a = acc[i];
        // Loud sums are clamped, not wrapped: two samples of 30000 make 60000 and are stored as
        // 32767.
        const int16_t v = int16_t(a > 32767 ? 32767 : (a < -32768 ? -32768 : a));
        // memcpy is used because the caller's buffer need not be aligned for int16_t.
        std::memcpy(out + 2 * i, &v, 2);
    }
    // No whole sample covers the last byte of an odd count, so it is set separately.
    if (bytes % 2 != 0)
        out[bytes - 1] = 0;
}

// Takes the same steps as mixUnlimited16 with one accumulator per byte. Unsigned 8-bit PCM is
// silent at 128, so that is subtracted before the gain and added back at the end; with nothing
// playing, every byte becomes 128.
void AudioMixer::mixUnlimited8(const AudioConfiguration& output, void* buffer, unsigned bytes)
{
    bytes = clampBytes(bytes);
    prepareBuffers(bytes, bytes);
    flushQueueAndRemoveEndedClips();

    int32_t* acc = m_mixBuffer.data();
    const unsigned char* fetched = reinterpret_cast<const unsigned char*>(m_fetchBuffer.data());
    for (AudioClipInstance& instance : m_active) {
        if (instance.isPaused() || instance.isEnded())
            continue;
        const int64_t gain =
            toGain(instance.volume() * m_trackVolumes[instance.track].load(std::memory_order_relaxed) * 256.0f);
        // A mono clip is spread over both channels here as in 16-bit mixing;
        // read as interleaved stereo it would play at double speed.
        const bool wide = output.channels == 2 && instance.clip->channels() == 1;
        // For an odd stereo count such as 5, a mono clip gives 2 bytes for four accumulators, and
        // the fifth stays at silence.
        const int want = int(wide ? bytes / 2 : bytes);
        const int got = instance.fetchData(m_fetchBuffer.data(), want);
        if (gain <= 0 || got <= 0)
            continue;
        const int n = std::min(got, want);
        if (wide) {
            for (int i = 0; i < n; ++i) {
                // A byte of 192 is 64 above silence; at half volume, a gain of 128, it adds 64 *
                // 128 >> 8 = 32 and alone comes out as 160.
                const int64_t c = contribution(gain, int32_t(fetched[i]) - 128, 8);
                acc[2 * i] = accumulate(acc[2 * i], c);
                acc[2 * i + 1] = accumulate(acc[2 * i + 1], c);
            }
        } else {
            for (int i = 0; i < n; ++i)
                acc[i] = accumulate(acc[i], contribution(gain, int32_t(fetched[i]) - 128, 8));
        }
    }

    unsigned char* out = static_cast<unsigned char*>(buffer);
    for (unsigned i = 0; i < bytes; ++i) {
        // Accumulators are held within 2^30, so adding 128 cannot overflow.
        const int32_t a = acc[i] + 128;
        out[i] = static_cast<unsigned char>(a > 255 ? 255 : (a < 0 ? 0 : a));
    }
}

} // namespace audio
