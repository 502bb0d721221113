/*
 * Holds the state of one started sound and fills buffers from its clip. Copies are written by hand
 * because std::atomic members cannot be copied, and containers holding instances by value need
 * copies.
 */
#include "audio/AudioClipInstance.h"

#include "lang/log.h"

#include <exception>

namespace audio
{

AudioClipInstance::AudioClipInstance() : id(0), track(0), loop(false), m_volume(1.0f), m_paused(false), m_ended(false)
{
}

AudioClipInstance::AudioClipInstance(const AudioClipInstance& other)
    : clip(other.clip), cursor(other.cursor), id(other.id), track(other.track), loop(other.loop),
      m_volume(other.volume()), m_paused(other.isPaused()), m_ended(other.isEnded())
{
}

AudioClipInstance& AudioClipInstance::operator=(const AudioClipInstance& other)
{
    clip = other.clip;
    cursor = other.cursor;
    id = other.id;
    track = other.track;
    loop = other.loop;
    setVolume(other.volume());
    setPaused(other.isPaused());
    setEnded(other.isEnded());
    return *this;
}

int AudioClipInstance::fetchData(void* buffer, int bytes)
{
    if (!clip || !cursor || bytes <= 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int gathered = 0;
    bool rewound = false;
    try {
        do {
            // Asks only for the rest: with 1000 of 4096 bytes gathered, 3096 more go to offset
            // 1000.
            const int n = clip->getData(out + gathered, bytes - gathered, cursor.get());
            if (n > 0) {
                gathered += n;
                // Data after a rewind allows another one, so a short clip can repeat several times
                // within one buffer.
                rewound = false;
                // This jumps to the loop condition, so a non-looping instance leaves after one
                // read, even a short one.
                continue;
            }
            if (!loop) {
                setEnded(true);
                break;
            }
            if (rewound)
                break;
            cursor->rewind();
            rewound = true;
        } while (loop && gathered < bytes);
    } catch (const std::exception& e) {
        lang::log::log("Audio", __FILE__, "fetchData", __LINE__, lang::log::ERROR,
                       "Stopped clip %d after a read failure: %s", id, e.what());
        // Bytes gathered before the exception are still returned.
        setEnded(true);
    }
    return gathered;
}

} // namespace audio
