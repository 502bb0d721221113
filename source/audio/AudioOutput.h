#pragma once

#include "audio/AudioConfiguration.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

namespace audio
{

class AudioClip;
class AudioOutputImpl;

// The game's sound player: one PCM format, one OpenAL source fed by a mixing
// thread while started, and the eight-track mixer behind it. Play, pause,
// stop, volume and track calls go to the mixer one to one, with its results
// and exceptions. Without a sound device it runs silently in real time.
class AudioOutput : public lang::Object
{
public:
    // Throws lang::Exception for channels other than 1 or 2, bits other than
    // 8 or 16, or an unlisted sample rate (checked in that order).
    explicit AudioOutput(const AudioConfiguration& format);
    ~AudioOutput() override;

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts output unless it runs; always true.
    bool startOutput();
    void stopOutput();
    bool isStarted() const;

    // -1 while stopped or when the track is full.
    int playClip(AudioClip* clip, float volume, bool loop, int track);
    void resumeClip(int id);
    void pauseClip(AudioClip* clip);
    void pauseClip(int id);
    void stopClip(AudioClip* clip);
    void stopClip(int id);
    bool isClipPlaying(AudioClip* clip);
    bool isClipPlaying(int id);
    void resumeClips();
    void pauseClips();
    void stopClips();
    void setTrackVolume(float volume, int track);
    float getTrackVolume(int track) const;
    void setClipCountLimit(int track, int limit);
    void setClipVolume(AudioClip* clip, float volume);
    void setClipVolume(int id, float volume);
    int getPlayingClipCount(int track);

    // Not clamped; applied to the source at once while started, else at the
    // next start.
    void setMasterVolume(float volume);
    // -1 until the first start when never set, then the source's maximum
    // gain (1 by default) unless set.
    float getMasterVolume() const;

    AudioOutputImpl* impl() const { return m_impl; }

private:
    lang::Ptr<AudioOutputImpl> m_impl;
};

} // namespace audio
