/*
 * Passes calls on to an AudioOutputImpl: starting, stopping and the master volume go to it
 * directly, clip and track calls to its mixer. Nothing is checked or locked here, so a -1 from
 * playClip or an exception for a bad track comes straight from the mixer.
 */
#include "audio/AudioOutput.h"

#include "audio/AudioOutputImpl.h"

namespace audio
{

AudioOutput::AudioOutput(const AudioConfiguration& format) : m_impl(new AudioOutputImpl(format)) {}

AudioOutput::~AudioOutput() {}

// The result is true whenever the impl's call returns without throwing; isStarted asks the impl
// for its state.
bool AudioOutput::startOutput()
{
    m_impl->startOutput();
    return true;
}

void AudioOutput::stopOutput() { m_impl->stopOutput(); }
bool AudioOutput::isStarted() const { return m_impl->isStarted(); }

// The id addresses this one start later, while the overloads taking a clip act on all its
// instances.
int AudioOutput::playClip(AudioClip* clip, float volume, bool loop, int track)
{
    return m_impl->mixer().playClip(clip, volume, loop, track);
}

void AudioOutput::resumeClip(int id) { m_impl->mixer().resumeClip(id); }
void AudioOutput::pauseClip(AudioClip* clip) { m_impl->mixer().pauseClip(clip); }
void AudioOutput::pauseClip(int id) { m_impl->mixer().pauseClip(id); }
void AudioOutput::stopClip(AudioClip* clip) { m_impl->mixer().stopClip(clip); }
void AudioOutput::stopClip(int id) { m_impl->mixer().stopClip(id); }
bool AudioOutput::isClipPlaying(AudioClip* clip) { return m_impl->mixer().isClipPlaying(clip); }
bool AudioOutput::isClipPlaying(int id) { return m_impl->mixer().isClipPlaying(id); }
// These three reach only instances that already exist; a sound started afterwards plays normally.
void AudioOutput::resumeClips() { m_impl->mixer().resumeClips(); }
void AudioOutput::pauseClips() { m_impl->mixer().pauseClips(); }
void AudioOutput::stopClips() { m_impl->mixer().stopClips(); }
void AudioOutput::setTrackVolume(float volume, int track) { m_impl->mixer().setTrackVolume(volume, track); }
float AudioOutput::getTrackVolume(int track) const { return m_impl->mixer().getTrackVolume(track); }
// The limit is tested only when a clip starts, so lowering it stops nothing already playing.
void AudioOutput::setClipCountLimit(int track, int limit) { m_impl->mixer().setClipCountLimit(track, limit); }
void AudioOutput::setClipVolume(AudioClip* clip, float volume) { m_impl->mixer().setClipVolume(clip, volume); }
void AudioOutput::setClipVolume(int id, float volume) { m_impl->mixer().setClipVolume(id, volume); }
int AudioOutput::getPlayingClipCount(int track) { return m_impl->mixer().getPlayingClipCount(track); }

// The mixer's gain is clip volume times track volume; the master volume is not part of it and is
// left to the impl.
void AudioOutput::setMasterVolume(float volume) { m_impl->setMasterVolume(volume); }
float AudioOutput::getMasterVolume() const { return m_impl->getMasterVolume(); }

} // namespace audio
