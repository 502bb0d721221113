/*
 * Reads its parts one after another, with the place kept in the caller's cursor and not in the
 * clip. A part that returns nothing is taken as finished, and the cursor then moves to the start
 * of the next.
 */
#include "audio/CompositeAudioClip.h"

#include "audio/AudioClipCursor.h"

#include <climits>
#include <cstdint>

namespace audio
{

CompositeAudioClip::CompositeAudioClip(AudioOutput* output, std::vector<lang::Ptr<AudioClip>> parts)
    : AudioClip(output), m_parts(std::move(parts))
{
}

CompositeAudioClip::~CompositeAudioClip() {}

int CompositeAudioClip::getData(void* buffer, int bytes, AudioClipCursor* cursor)
{
    if (!cursor || bytes <= 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    const int last = int(m_parts.size()) - 1;
    int gathered = 0;
    while (gathered < bytes) {
        const int index = cursor->partIndex();
        if (index < 0 || index > last)
            break;
        AudioClip* part = m_parts[size_t(index)].get();
        // A null part, a zero or a negative result all count as the end of the part. With 100
        // bytes asked and 60 left in part 0, the first pass gathers 60, the second gets 0 for the
        // remaining 40, and part 1 then writes from out + 60.
        const int n = part ? part->getData(out + gathered, bytes - gathered, cursor) : 0;
        if (n > 0) {
            gathered += n;
            continue;
        }
        // The cursor stays on the last part, so its index remains valid for the next call.
        if (index == last)
            break;
        cursor->setBytePosition(0);
        cursor->setPartIndex(index + 1);
    }
    return gathered;
}

int CompositeAudioClip::audioFormat() const { return first() ? first()->audioFormat() : 0; }
int CompositeAudioClip::channels() const { return first() ? first()->channels() : 0; }
int CompositeAudioClip::sampleRate() const { return first() ? first()->sampleRate() : 0; }
int CompositeAudioClip::byteRate() const { return first() ? first()->byteRate() : 0; }
int CompositeAudioClip::blockAlign() const { return first() ? first()->blockAlign() : 0; }
int CompositeAudioClip::bitsPerSample() const { return first() ? first()->bitsPerSample() : 0; }

int CompositeAudioClip::dataSize() const
{
    int64_t total = 0;
    for (const lang::Ptr<AudioClip>& part : m_parts) {
        // A null part adds nothing, just as getData passes over it.
        const int size = part ? part->dataSize() : 0;
        if (size < 0)
            return -1;
        total += size;
    }
    // Two parts near 2 GB each do not wrap into a negative size.
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

} // namespace audio
