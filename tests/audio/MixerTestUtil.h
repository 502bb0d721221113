/*
 * Builds small clips from sample lists and runs an AudioMixer into prefilled buffers, so tests can
 * compare its output value by value. mix16 counts its output in samples over all channels, mix8 in
 * bytes.
 */
#pragma once

#include "WavWriter.h"

#include "audio/AudioClip.h"
#include "audio/AudioMixer.h"

#include <cstring>
#include <vector>

namespace audiotest
{

const audio::AudioConfiguration MONO16{1, 16, 44100};
const audio::AudioConfiguration STEREO16{2, 16, 44100};
const audio::AudioConfiguration MONO8{1, 8, 22050};
const audio::AudioConfiguration STEREO8{2, 8, 22050};

inline lang::Ptr<audio::AudioClip> clip16(const std::vector<int16_t>& samples,
                                          const audio::AudioConfiguration& format = MONO16)
{
    // pcm is gone on return, so this relies on the clip keeping its own copy.
    const Bytes pcm = pcm16(samples);
    return new audio::AudioClip(nullptr, pcm.data(), int(pcm.size()), format);
}

inline lang::Ptr<audio::AudioClip> clip8(const Bytes& samples, const audio::AudioConfiguration& format = MONO8)
{
    return new audio::AudioClip(nullptr, samples.data(), int(samples.size()), format);
}

// Starts at 1 by default, so the first sample already differs from silence.
inline std::vector<int16_t> ramp(int n, int from = 1)
{
    std::vector<int16_t> r;
    for (int i = 0; i < n; ++i)
        r.push_back(int16_t(from + i));
    return r;
}

inline std::vector<int16_t> mix16(audio::AudioMixer& mixer, const audio::AudioConfiguration& output, int samples)
{
    std::vector<int16_t> out(static_cast<size_t>(samples));
    // Samples the mixer leaves unwritten read back as 0xCDCD, which is -12851, not as silence.
    Bytes raw(size_t(samples) * 2, 0xCD);
    mixer.mixUnlimited16(output, raw.data(), unsigned(raw.size()));
    std::memcpy(out.data(), raw.data(), raw.size());
    return out;
}

inline Bytes mix8(audio::AudioMixer& mixer, const audio::AudioConfiguration& output, int bytes)
{
    Bytes out(static_cast<size_t>(bytes), 0xCD);
    mixer.mixUnlimited8(output, out.data(), unsigned(bytes));
    return out;
}

} // namespace audiotest
