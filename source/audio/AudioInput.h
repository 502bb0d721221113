#pragma once

#include "audio/AudioConfiguration.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

namespace audio
{

class AudioInputImpl;

// Receives finished recordings. Registered with an AudioInput, never owned by
// it; implementers unregister before they go.
class AudioInputListener
{
public:
    virtual ~AudioInputListener() = default;

    // Not called on this platform, whose recordings are not streamed.
    virtual void recordStarted(int id) { (void)id; }
    // The whole recording in the input's format; data is valid during the call.
    virtual void recordFinished(const void* data, int bytes, const AudioConfiguration& format, int id) = 0;
};

// The recording facade. This platform has no recording device: starting does
// nothing, and a recording is silence of the requested length, handed to the
// listeners when it is stopped.
class AudioInput : public lang::Object
{
public:
    // Throws lang::Exception for channels other than 1 or 2, bits other than
    // 8 or 16, or an unlisted sample rate (checked in that order).
    explicit AudioInput(const AudioConfiguration& format);
    ~AudioInput() override;

    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

    // True, and nothing happens.
    bool startInput();
    void stopInput();
    // Always false here.
    bool isStarted() const;

    // The new recording's id. Throws lang::Exception for a negative, not a
    // number or absurdly long length.
    int recordClip(float seconds);
    // Hands the recording to every listener and drops it; an unknown id does
    // nothing.
    void stopRecord(int id);
    // A listener registered already stays registered once.
    void addListener(AudioInputListener* listener);
    void removeListener(AudioInputListener* listener);

    AudioInputImpl* impl() const { return m_impl; }

private:
    lang::Ptr<AudioInputImpl> m_impl;
};

} // namespace audio
