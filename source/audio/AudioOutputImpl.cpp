/*
 * Streams mixed PCM into an OpenAL source, or consumes it by the clock when there is none.
 * Starting mixes and queues the full set of buffers on the calling thread, then creates the mixing
 * thread, which polls for played buffers, refills them through one scratch buffer and queues them
 * again. m_mutex serialises start, stop and volume changes; the refill code does not take it and
 * relies on stopOutput joining the thread before the source goes. Device and context last until
 * destruction, while source and buffers are made anew at each start.
 */
#include "audio/AudioOutputImpl.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Functor.h"
#include "lang/Thread.h"
#include "lang/log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <pthread.h>

namespace audio
{

static_assert(sizeof(ALuint) == sizeof(unsigned), "OpenAL names are plain unsigned ints");

// The device can be set while the context is null, when context creation failed, so the destructor
// tests each separately. Zero marks a source or buffer that does not exist.
struct AudioOutputImpl::Al
{
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint buffers[BUFFER_COUNT] = {};
    ALuint source = 0;
};

namespace
{

using Lock = lang::MutexLock;

const int SAMPLE_RATES[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};

// Processed buffers to wait for before a refill.
const int REFILL_THRESHOLD = 2;

// alSourceStop is synchronous in the implementations we know; should one
// report AL_PLAYING a little longer, stopping waits this long at most.
const int STOP_POLLS = 200;

int frameBytes(const AudioConfiguration& format) { return format.channels * (format.bitsPerSample / 8); }

int bytesPerSecond(const AudioConfiguration& format) { return frameBytes(format) * format.samplesPerSecond; }

} // namespace

bool AudioOutputImpl::isSupportedChannels(int channels) { return channels == 1 || channels == 2; }

bool AudioOutputImpl::isSupportedBitsPerSample(int bits) { return bits == 8 || bits == 16; }

bool AudioOutputImpl::isSupportedSampleRate(int samplesPerSecond)
{
    return std::find(std::begin(SAMPLE_RATES), std::end(SAMPLE_RATES), samplesPerSecond) != std::end(SAMPLE_RATES);
}

// For 44100 Hz 16-bit stereo a frame is 4 bytes: 4 * 44100 / 40 = 4410, rounded up to 4412 for
// whole frames, then to 8192, about 46 ms. The accepted frame sizes are 1, 2 and 4 bytes, so the
// power of two still holds whole frames. An empty or negative format gives 0.
int AudioOutputImpl::bufferSizeFor(const AudioConfiguration& format)
{
    const int frame = frameBytes(format);
    if (frame <= 0 || format.samplesPerSecond <= 0)
        return 0;
    int n = frame * format.samplesPerSecond / 40;
    n = (n + frame - 1) / frame * frame;
    int size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

AudioOutputImpl::AudioOutputImpl(const AudioConfiguration& format)
    : m_format(format), m_al(new Al), m_alFormat(0), m_masterVolume(-1.0f), m_minGain(0.0f), m_maxGain(1.0f),
      m_bufferSize(0), m_started(false), m_paced(false), m_hasSource(false), m_loggedSilent(false),
      m_pacedConsumed(0), m_idleMillis(1)
{
    // The format is checked before the device is opened because a throwing constructor does not
    // run the destructor, which is what closes the device.
    if (!isSupportedChannels(format.channels))
        throw lang::Exception(lang::Format("Unsupported count of channels while creating AudioOutput"));
    if (!isSupportedBitsPerSample(format.bitsPerSample))
        throw lang::Exception(lang::Format("Unsupported bits per sample while creating AudioOutput"));
    if (!isSupportedSampleRate(format.samplesPerSecond))
        throw lang::Exception(lang::Format("Unsupported samples per second while creating AudioOutput"));

    m_al->device = alcOpenDevice(nullptr);
    if (m_al->device)
        m_al->context = alcCreateContext(m_al->device, nullptr);

    if (format.channels == 1)
        m_alFormat = format.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    else
        m_alFormat = format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    m_bufferSize = bufferSizeFor(format);
    // Mixed into before every use.
    m_mixBuffer.reset(new uint8_t[size_t(m_bufferSize)]);

    // A quarter of a buffer: 6 to 12 ms for the accepted formats, while a
    // refill is due only after two whole buffers have played.
    const int64_t quarterMicros = int64_t(m_bufferSize) * 1000000 / (int64_t(bytesPerSecond(format)) * 4);
    // With 8192 bytes at 176400 bytes per second the quarter is 11609 microseconds, so the thread
    // sleeps 11 ms. The lower bound of 1 keeps an idle loop from spinning.
    m_idleMillis = std::max(1, int(quarterMicros / 1000));

    if (!m_al->context)
        logSilentOnce();
}

AudioOutputImpl::~AudioOutputImpl()
{
    // The mixing thread uses the members and the context, so it must have ended before either is
    // torn down. The context then goes before its device, since OpenAL refuses to close a device
    // that still has contexts.
    stopOutput();
    if (m_al->context) {
        if (alcGetCurrentContext() == m_al->context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_al->context);
    }
    if (m_al->device)
        alcCloseDevice(m_al->device);
}

void AudioOutputImpl::logSilentOnce()
{
    if (m_loggedSilent)
        return;
    m_loggedSilent = true;
    lang::log::log("Audio", __FILE__, "AudioOutputImpl", __LINE__, lang::log::WARNING,
                   "Sound is off: no usable audio device, the output runs silently");
}

// One scratch buffer serves all the streaming buffers because alBufferData copies the bytes before
// the next mix overwrites them.
void AudioOutputImpl::mixOne()
{
    if (m_format.bitsPerSample == 16)
        m_mixer.mixUnlimited16(m_format, m_mixBuffer.get(), unsigned(m_bufferSize));
    else
        m_mixer.mixUnlimited8(m_format, m_mixBuffer.get(), unsigned(m_bufferSize));
}

// Runs either before the mixing thread exists or on that thread, so the time base and count are
// never written by two threads at once.
void AudioOutputImpl::startPacing()
{
    m_pacedSince = Clock::now();
    m_pacedConsumed = 0;
    m_paced.store(true);
}

void AudioOutputImpl::startOutput()
{
    Lock lock(m_mutex);
    if (m_started.load())
        return;
    // Set before the thread is created, because threadFunc leaves its loop as soon as it finds the
    // flag false.
    m_started.store(true);
    m_mixer.start();
    m_paced.store(false);

    Al& al = *m_al;
    if (al.context) {
        alcMakeContextCurrent(al.context);
        alcProcessContext(al.context);
        // Clears any error left by earlier calls; otherwise the check after alGenBuffers could
        // blame it for an old failure.
        alGetError();
        std::fill(std::begin(al.buffers), std::end(al.buffers), 0u);
        al.source = 0;
        alGenBuffers(BUFFER_COUNT, al.buffers);
        const bool buffersMade = alGetError() == AL_NO_ERROR;
        if (buffersMade)
            alGenSources(1, &al.source);
        m_hasSource = buffersMade && alGetError() == AL_NO_ERROR && al.source != 0;
        if (!m_hasSource) {
            if (buffersMade)
                alDeleteBuffers(BUFFER_COUNT, al.buffers);
            std::fill(std::begin(al.buffers), std::end(al.buffers), 0u);
            al.source = 0;
            logSilentOnce();
        }
    }

    if (m_hasSource) {
        ALfloat minGain = m_minGain;
        ALfloat maxGain = m_maxGain;
        alGetSourcef(al.source, AL_MIN_GAIN, &minGain);
        alGetSourcef(al.source, AL_MAX_GAIN, &maxGain);
        m_minGain = minGain;
        m_maxGain = maxGain;
    }
    // The value -1 stands for "never set", so a volume of exactly -1 given while stopped is also
    // replaced by the maximum gain here.
    if (m_masterVolume == -1.0f)
        m_masterVolume = m_maxGain;

    if (m_hasSource) {
        // Pins the source to the listener with no distance falloff, so that mono output, which
        // OpenAL would otherwise place in space, plays at the plain gain.
        alSource3f(al.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(al.source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSource3f(al.source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
        alSourcef(al.source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcei(al.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(al.source, AL_GAIN, m_masterVolume);
    }

    // Mixing happens even without a source, so a silent start advances the mixer by the same six
    // buffers as an audible one.
    for (int i = 0; i < BUFFER_COUNT; ++i) {
        mixOne();
        if (m_hasSource)
            alBufferData(al.buffers[i], m_alFormat, m_mixBuffer.get(), m_bufferSize, m_format.samplesPerSecond);
    }
    if (m_hasSource) {
        alSourceQueueBuffers(al.source, BUFFER_COUNT, al.buffers);
        alSourcePlay(al.source);
    } else {
        startPacing();
    }

    try {
        m_thread = new lang::Thread(lang::Functor(lang::newFunc1(this, &AudioOutputImpl::threadFunc)), true);
    } catch (...) {
        // Undoes the start, including the source and the flag. stopOutput locks m_mutex again
        // while this call still holds it, so the mutex has to admit its owner twice.
        stopOutput();
        throw;
    }
    m_thread->setPriority(m_thread->priority() + 5);
}

// The order matters: OpenAL rejects detaching the queue from a playing source, and rejects
// deleting buffers still attached to one. Call it only once the mixing thread has been joined.
void AudioOutputImpl::releaseSource()
{
    Al& al = *m_al;
    alSourceStop(al.source);
    for (int i = 0; i < STOP_POLLS; ++i) {
        ALint state = AL_STOPPED;
        alGetSourcei(al.source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            break;
        lang::Thread::sleep(1);
    }
    alSourcei(al.source, AL_BUFFER, 0);
    alDeleteSources(1, &al.source);
    alDeleteBuffers(BUFFER_COUNT, al.buffers);
    al.source = 0;
    std::fill(std::begin(al.buffers), std::end(al.buffers), 0u);
    m_hasSource = false;
}

void AudioOutputImpl::stopOutput()
{
    // The lock is held while the thread is joined, so code run by threadFunc must not wait for
    // m_mutex, or the two would block each other.
    Lock lock(m_mutex);
    if (!m_started.load())
        return;
    m_started.store(false);
    // Joins: the mixing thread leaves its loop at its next look at the flag.
    m_thread = nullptr;

    if (m_hasSource)
        releaseSource();
    m_mixer.stop();
    m_paced.store(false);
    if (m_al->context) {
        // Another output's context stays current.
        if (alcGetCurrentContext() == m_al->context)
            alcMakeContextCurrent(nullptr);
        alcSuspendContext(m_al->context);
    }
}

// Stopping clears m_paced, so a stopped output that has a context answers false even if its last
// run was silent.
bool AudioOutputImpl::isSilent() const { return !m_al->context || m_paced.load(); }

void AudioOutputImpl::setMasterVolume(float volume)
{
    // The lock keeps stopOutput from deleting the source between the check and the gain call.
    Lock lock(m_mutex);
    m_masterVolume = volume;
    if (m_started.load() && m_hasSource)
        alSourcef(m_al->source, AL_GAIN, volume);
}

void AudioOutputImpl::threadFunc()
{
#ifdef __linux__
    // Shows in thread listings; the tests find the thread by it.
    pthread_setname_np(pthread_self(), "audio-mixing");
#endif
    // After a refill the loop looks again at once; it sleeps only when nothing was due or
    // unqueueing failed.
    while (m_started.load()) {
        lang::Thread::yield();
        if (!fillBuffer())
            lang::Thread::sleep(unsigned(m_idleMillis));
    }
}

bool AudioOutputImpl::deviceDisconnected() const
{
    if (!m_al->device || !alcIsExtensionPresent(m_al->device, "ALC_EXT_disconnect"))
        return false;
    // Starts as connected, so a query that writes nothing is not taken for a lost device.
    ALCint connected = 1;
    alcGetIntegerv(m_al->device, ALC_CONNECTED, 1, &connected);
    return connected == 0;
}

bool AudioOutputImpl::fillBuffer()
{
    if (m_paced.load())
        return fillBufferPaced();

    const ALuint source = m_al->source;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    if (processed < REFILL_THRESHOLD)
        return false;
    // The names array has room for BUFFER_COUNT entries, so the count must not exceed it.
    processed = std::min<ALint>(processed, BUFFER_COUNT);

    ALuint names[BUFFER_COUNT] = {};
    alGetError();
    alSourceUnqueueBuffers(source, processed, names);
    if (alGetError() != AL_NO_ERROR)
        return false;
    for (int i = 0; i < processed; ++i) {
        mixOne();
        alBufferData(names[i], m_alFormat, m_mixBuffer.get(), m_bufferSize, m_format.samplesPerSecond);
    }
    alSourceQueueBuffers(source, processed, names);

    ALint state = AL_PLAYING;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
        if (deviceDisconnected()) {
            // A lost device stops the source for good; go on without it.
            logSilentOnce();
            // Later calls take the paced path. m_hasSource stays true, so stopOutput still deletes
            // the source and buffers.
            startPacing();
        } else {
            // The queue ran dry before this refill.
            alSourcePlay(source);
        }
    }
    return true;
}

// Without a device the six buffers play by the clock: buffer k of those queued
// at m_pacedSince is done (k + 1) buffer durations later.
bool AudioOutputImpl::fillBufferPaced()
{
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_pacedSince).count();
    // With 8192-byte buffers at 176400 bytes per second, 100 ms gives 2.15, so 2 buffers are done.
    // If none were consumed yet, both are refilled, and the next refill falls due when 4 are done,
    // at about 186 ms.
    const int64_t done = elapsed * bytesPerSecond(m_format) / (int64_t(m_bufferSize) * 1000000);
    const int64_t processed = std::min<int64_t>(done - m_pacedConsumed, BUFFER_COUNT);
    if (processed < REFILL_THRESHOLD)
        return false;
    for (int64_t i = 0; i < processed; ++i)
        mixOne();
    if (done - m_pacedConsumed >= BUFFER_COUNT) {
        // Ran dry, as a source does when refills come too late: the new
        // buffers start playing now.
        m_pacedSince = Clock::now();
        m_pacedConsumed = 0;
    } else {
        // The time base stays put, so the started part of a buffer counts towards the next refill
        // and rounding does not slow the pace.
        m_pacedConsumed += processed;
    }
    return true;
}

} // namespace audio
