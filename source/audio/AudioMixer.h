#pragma once

#include "audio/AudioClipInstance.h"
#include "audio/AudioConfiguration.h"
#include "lang/Mutex.h"
#include "lang/Object.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace audio
{

class AudioClip;

// Mixes every playing clip instance into PCM buffers of the output's format.
// Eight tracks, each with a volume and a limit on the instances that may play
// on it at once. The game thread starts, pauses, resumes and stops instances;
// the mixing thread calls the two mix operations. Clips must already have the
// output's sample rate and width; the only adaptation is spreading a mono clip
// over both channels of a stereo output.
//
// The mutex guards the queue of started instances and the structure of the
// active list. After the flush at the start of a mix, the mixing thread reads
// the active list without the lock: flags, volumes and track settings are
// atomics, and only the mixing thread changes the list's structure.
class AudioMixer : public lang::Object
{
public:
    static const int TRACK_COUNT = 8;
    // Gains are fixed-point (12 fractional bits for 16-bit output, 8 for
    // 8-bit) and multiply samples in 64 bits, so only a gain beyond the int
    // range is capped, at this.
    static const int MAX_GAIN = 0x7fffffff;

    AudioMixer();
    ~AudioMixer() override;

    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Neither touches the instances: they go on where they were once started.
    void start();
    void stop();
    bool isStarted() const;

    // The new instance's id, or -1 when the mixer is stopped, the track is
    // full or there is no clip. Throws lang::Exception for a bad track.
    int playClip(AudioClip* clip, float volume, bool loop, int track);
    // Instances on the track not ended, paused ones included.
    int getPlayingClipCount(int track);
    bool isClipPlaying(AudioClip* clip);
    bool isClipPlaying(int id);

    void pauseClip(AudioClip* clip);
    void pauseClip(int id);
    void resumeClip(int id);
    void stopClip(AudioClip* clip);
    void stopClip(int id);
    // Unclamped: above 1 amplifies, 0 or below silences.
    void setClipVolume(AudioClip* clip, float volume);
    void setClipVolume(int id, float volume);
    void pauseClips();
    void resumeClips();
    void stopClips();

    // Stored clamped to 0..1.
    void setTrackVolume(float volume, int track);
    float getTrackVolume(int track) const;
    // Negative: no limit; 0 refuses every new instance.
    void setClipCountLimit(int track, int limit);
    int getClipCountLimit(int track) const;

    // Moves the queue into the active list and drops ended instances; a clip
    // whose last reference is dropped here is destroyed on the calling thread.
    void flushQueueAndRemoveEndedClips();

    // Fill bytes bytes of buffer with signed 16-bit or unsigned 8-bit PCM.
    // Mixing thread only.
    void mixUnlimited16(const AudioConfiguration& output, void* buffer, unsigned bytes);
    void mixUnlimited8(const AudioConfiguration& output, void* buffer, unsigned bytes);

private:
    lang::Mutex m_mutex;
    std::atomic<float> m_trackVolumes[TRACK_COUNT];
    std::atomic<int> m_clipCountLimits[TRACK_COUNT];
    std::vector<int16_t> m_fetchBuffer; // int16 storage so 16-bit samples are read in place
    std::vector<int32_t> m_mixBuffer;
    std::vector<AudioClipInstance> m_active;
    std::vector<AudioClipInstance> m_queue;
    int m_nextId;
    std::atomic<bool> m_started;

    static void checkTrack(int track);
    template <class Match, class Action> void forEachInstance(Match match, Action action);
    void prepareBuffers(unsigned fetchBytes, unsigned accumulators);
};

} // namespace audio
