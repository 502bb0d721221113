/*
 * Forwards recording and listener calls to the AudioInputImpl it creates, while starting and
 * stopping are answered here and change nothing.
 */
#include "audio/AudioInput.h"

#include "audio/AudioInputImpl.h"

namespace audio
{

// The impl's constructor checks the format, so an unsupported one throws from here.
AudioInput::AudioInput(const AudioConfiguration& format) : m_impl(new AudioInputImpl(format)) {}

AudioInput::~AudioInput() {}

bool AudioInput::startInput() { return true; }
void AudioInput::stopInput() {}
bool AudioInput::isStarted() const { return m_impl->isStarted(); }

int AudioInput::recordClip(float seconds) { return m_impl->recordClip(seconds); }
void AudioInput::stopRecord(int id) { m_impl->stopRecord(id); }
void AudioInput::addListener(AudioInputListener* listener) { m_impl->addListener(listener); }
void AudioInput::removeListener(AudioInputListener* listener) { m_impl->removeListener(listener); }

} // namespace audio
