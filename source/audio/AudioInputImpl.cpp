/*
 * Makes zero-filled recordings. recordClip turns a length in seconds into a byte count and keeps
 * that many bytes under a new id; stopRecord takes the entry out of the list and passes its bytes
 * to the listeners. The lists have no lock, so calls on one input must not overlap between
 * threads.
 */
#include "audio/AudioInputImpl.h"

#include "audio/AudioInput.h"
#include "audio/AudioOutputImpl.h"
#include "lang/Exception.h"
#include "lang/Format.h"

#include <algorithm>

namespace audio
{

std::atomic<int> AudioInputImpl::m_nextAvailableHandle(0);

AudioInputImpl::AudioInputImpl(const AudioConfiguration& format) : m_format(format), m_started(false)
{
    if (!AudioOutputImpl::isSupportedChannels(format.channels))
        throw lang::Exception(lang::Format("Unsupported count of channels while creating AudioInput"));
    if (!AudioOutputImpl::isSupportedBitsPerSample(format.bitsPerSample))
        throw lang::Exception(lang::Format("Unsupported bits per sample while creating AudioInput"));
    if (!AudioOutputImpl::isSupportedSampleRate(format.samplesPerSecond))
        throw lang::Exception(lang::Format("Unsupported samples per second while creating AudioInput"));
}

AudioInputImpl::~AudioInputImpl() {}

int AudioInputImpl::recordClip(float seconds)
{
    // Float arithmetic as the byte count has always been computed; the range
    // check comes before any allocation, and also refuses NaN.
    const float bytes = float(m_format.bitsPerSample / 8) * seconds * float(m_format.channels) *
                        float(m_format.samplesPerSecond);
    // Two seconds of mono 16-bit at 22050 Hz give 2 * 2 * 1 * 22050 = 88200 bytes. The range is
    // negated because comparisons with NaN are false.
    if (!(bytes >= 0.0f && bytes <= float(MAX_RECORD_BYTES)))
        throw lang::Exception(lang::Format("Unsupported recording length of {0} seconds", double(seconds)));

    lang::Ptr<RecordInfo> record = new RecordInfo;
    // A fraction of a byte is cut off; a length of 0 gives an empty recording that still has an
    // id.
    record->bytes.assign(size_t(int(bytes)), 0);
    // fetch_add returns the old value, so the first id is 0.
    record->id = m_nextAvailableHandle.fetch_add(1);
    m_recordings.push_back(record);
    return record->id;
}

void AudioInputImpl::stopRecord(int id)
{
    auto it = std::find_if(m_recordings.begin(), m_recordings.end(),
                           [id](const lang::Ptr<RecordInfo>& r) { return r->id == id; });
    if (it == m_recordings.end())
        return;
    // Kept alive and removed first, so a listener that records or stops again
    // does not disturb this delivery.
    lang::Ptr<RecordInfo> record = *it;
    m_recordings.erase(it);
    // Iterating over a copy lets a listener add or remove listeners during the callback. One
    // removed meanwhile is still called in this round, so it must still exist.
    const std::vector<AudioInputListener*> listeners = m_listeners;
    for (AudioInputListener* listener : listeners)
        listener->recordFinished(record->bytes.data(), int(record->bytes.size()), m_format, record->id);
}

void AudioInputImpl::addListener(AudioInputListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void AudioInputImpl::removeListener(AudioInputListener* listener)
{
    // Removing a listener that is not registered changes nothing.
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

} // namespace audio
