#pragma once

#include "audio/AudioClip.h"
#include "audio/AudioClipCursor.h"
#include "lang/Ptr.h"

#include <atomic>

namespace audio
{

// One started sound in the mixer. The game thread writes volume, paused and
// ended under the mixer's lock while the mixing thread reads them without it,
// so those three are atomic. Copies share clip and cursor.
class AudioClipInstance
{
public:
    AudioClipInstance();
    AudioClipInstance(const AudioClipInstance& other);
    AudioClipInstance& operator=(const AudioClipInstance& other);

    // Fills up to bytes bytes from the clip at the cursor. A looping instance
    // rewinds at the end and goes on, but gives up for this buffer when the
    // clip yields nothing even right after a rewind (an empty clip); a
    // non-looping one asks once and is marked ended when the clip gives 0.
    // A clip that throws is ended too: nothing is thrown on the mixing thread.
    int fetchData(void* buffer, int bytes);

    float volume() const { return m_volume.load(std::memory_order_relaxed); }
    void setVolume(float volume) { m_volume.store(volume, std::memory_order_relaxed); }
    bool isPaused() const { return m_paused.load(std::memory_order_relaxed); }
    void setPaused(bool paused) { m_paused.store(paused, std::memory_order_relaxed); }
    bool isEnded() const { return m_ended.load(std::memory_order_relaxed); }
    void setEnded(bool ended) { m_ended.store(ended, std::memory_order_relaxed); }

    lang::Ptr<AudioClip> clip;
    lang::Ptr<AudioClipCursor> cursor;
    int id;
    int track;
    bool loop;

private:
    std::atomic<float> m_volume;
    std::atomic<bool> m_paused;
    std::atomic<bool> m_ended;
};

} // namespace audio
