#pragma once

#include "audio/AudioClip.h"
#include "lang/Ptr.h"

#include <vector>

namespace audio
{

// Plays its parts back to back, without a gap, as one clip. The cursor's part
// index names the part being read and its byte position is the position in
// that part. The format getters answer for the first part (0 without parts);
// parts are plain clips, since one cursor cannot track nested composites.
class CompositeAudioClip : public AudioClip
{
public:
    CompositeAudioClip(AudioOutput* output, std::vector<lang::Ptr<AudioClip>> parts);
    ~CompositeAudioClip() override;

    int getData(void* buffer, int bytes, AudioClipCursor* cursor) override;

    int audioFormat() const override;
    int channels() const override;
    int sampleRate() const override;
    int byteRate() const override;
    int blockAlign() const override;
    int bitsPerSample() const override;
    // The sum of the parts' sizes; -1 as soon as one part's size is unknown.
    int dataSize() const override;

    const std::vector<lang::Ptr<AudioClip>>& parts() const { return m_parts; }

private:
    std::vector<lang::Ptr<AudioClip>> m_parts;

    const AudioClip* first() const { return m_parts.empty() ? nullptr : m_parts.front().get(); }
};

} // namespace audio
