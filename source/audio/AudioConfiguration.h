#pragma once

namespace audio
{

// The format of raw PCM: interleaved channels, little-endian samples.
struct AudioConfiguration
{
    int channels = 0;
    int bitsPerSample = 0;
    int samplesPerSecond = 0;
};

} // namespace audio
