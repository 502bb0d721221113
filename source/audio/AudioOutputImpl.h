#pragma once

#include "audio/AudioConfiguration.h"
#include "audio/AudioMixer.h"
#include "lang/Mutex.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace lang
{
class Thread;
}

namespace audio
{

// The OpenAL side of AudioOutput: one source fed by six streaming buffers
// that a mixing thread refills from the mixer.
//
// Without a usable device (none could be opened, no context, no source, or
// the device went away) the output runs silently: the mixing thread then
// consumes buffers at the rate a device would, so the mixer keeps advancing
// in real time and clips end as they would with sound. This is logged once
// per output.
class AudioOutputImpl : public lang::Object
{
public:
    static constexpr int BUFFER_COUNT = 6;

    // Throws lang::Exception for a format outside the accepted ones. The
    // device and context are opened here; failing to get them is no error.
    explicit AudioOutputImpl(const AudioConfiguration& format);
    ~AudioOutputImpl() override;

    AudioOutputImpl(const AudioOutputImpl&) = delete;
    AudioOutputImpl& operator=(const AudioOutputImpl&) = delete;

    // Starting twice is one start; so is stopping. Instances survive a stop
    // and go on at the next start.
    void startOutput();
    void stopOutput();
    bool isStarted() const { return m_started.load(); }

    // Not clamped. While started it is the source's gain at once.
    void setMasterVolume(float volume);
    // -1 until the first start when never set, then the source's maximum
    // gain unless set.
    float getMasterVolume() const { return m_masterVolume; }

    // True when there is no device to play on: none could be opened, or, while
    // started, the source could not be made or the device went away.
    bool isSilent() const;

    AudioMixer& mixer() { return m_mixer; }
    const AudioMixer& mixer() const { return m_mixer; }
    const AudioConfiguration& format() const { return m_format; }
    int bufferSize() const { return m_bufferSize; }

    // Bytes of one streaming buffer for a format: 1/40 s of sound rounded up
    // to whole frames and then to a power of two.
    static int bufferSizeFor(const AudioConfiguration& format);
    static bool isSupportedChannels(int channels);
    static bool isSupportedBitsPerSample(int bits);
    static bool isSupportedSampleRate(int samplesPerSecond);

private:
    struct Al; // the OpenAL handles; keeps OpenAL out of this header
    using Clock = std::chrono::steady_clock;

    AudioConfiguration m_format;
    AudioMixer m_mixer;
    lang::Ptr<lang::Thread> m_thread;
    lang::Mutex m_mutex;
    std::unique_ptr<Al> m_al;
    int m_alFormat;
    float m_masterVolume;
    float m_minGain;
    float m_maxGain;
    int m_bufferSize;
    std::unique_ptr<uint8_t[]> m_mixBuffer;
    std::atomic<bool> m_started;

    // Silent running: set when there is no device for this start.
    std::atomic<bool> m_paced;
    bool m_hasSource; // a source and buffers exist for this start
    bool m_loggedSilent;
    Clock::time_point m_pacedSince; // when the buffers counted below started playing
    int64_t m_pacedConsumed; // buffers refilled since then
    int m_idleMillis; // sleep of the mixing thread when nothing was due

    void threadFunc();
    // True when buffers were refilled.
    bool fillBuffer();
    bool fillBufferPaced();
    void mixOne();
    void startPacing();
    void logSilentOnce();
    bool deviceDisconnected() const;
    void releaseSource();
};

} // namespace audio
