#pragma once

#include "audio/AudioConfiguration.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace audio
{

class AudioInputListener;

// One recording in progress.
class RecordInfo : public lang::Object
{
public:
    int id = -1;
    std::vector<uint8_t> bytes;
};

// The recording side for a platform without a recording device.
class AudioInputImpl : public lang::Object
{
public:
    // The largest recording made: 64 MiB, about three minutes in the largest
    // format and 25 minutes of mono 16-bit at 22050 Hz.
    static constexpr int MAX_RECORD_BYTES = 64 << 20;

    explicit AudioInputImpl(const AudioConfiguration& format);
    ~AudioInputImpl() override;

    AudioInputImpl(const AudioInputImpl&) = delete;
    AudioInputImpl& operator=(const AudioInputImpl&) = delete;

    bool isStarted() const { return m_started; }
    const AudioConfiguration& format() const { return m_format; }

    int recordClip(float seconds);
    void stopRecord(int id);
    void addListener(AudioInputListener* listener);
    void removeListener(AudioInputListener* listener);

    // Recordings not stopped yet.
    int recordingCount() const { return int(m_recordings.size()); }

    // Recording ids, shared by every input of the process.
    static std::atomic<int> m_nextAvailableHandle;

private:
    AudioConfiguration m_format;
    std::vector<AudioInputListener*> m_listeners;
    std::vector<lang::Ptr<RecordInfo>> m_recordings;
    bool m_started;
};

} // namespace audio
