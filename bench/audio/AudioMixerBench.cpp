#include "audio/AudioClip.h"
#include "audio/AudioMixer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

const audio::AudioConfiguration STEREO16{2, 16, 44100};
const int SECOND_BYTES = 44100 * 4;
const unsigned BUFFER_BYTES = 4096; // one streaming buffer of the output

// Two seconds of pseudo-random 16-bit stereo, so every clip loops inside the
// measured second at a different phase.
lang::Ptr<audio::AudioClip> noiseClip(uint32_t seed)
{
    std::vector<int16_t> samples(size_t(SECOND_BYTES) / 2 * 2);
    for (int16_t& s : samples) {
        seed = seed * 1664525u + 1013904223u;
        s = int16_t(seed >> 16);
    }
    return new audio::AudioClip(nullptr, samples.data(), int(samples.size() * 2), STEREO16);
}

// Mixes one second of output from one looping clip on each of the eight
// tracks. The "x_realtime" counter is seconds of audio mixed per second.
void mixEightTracks(benchmark::State& state, float volume)
{
    audio::AudioMixer mixer;
    mixer.start();
    std::vector<lang::Ptr<audio::AudioClip>> clips;
    for (int track = 0; track < audio::AudioMixer::TRACK_COUNT; ++track) {
        clips.push_back(noiseClip(uint32_t(track + 1)));
        mixer.setTrackVolume(0.9f, track);
        mixer.playClip(clips.back(), volume, true, track);
    }
    std::vector<uint8_t> buffer(BUFFER_BYTES);
    for (auto _ : state) {
        for (int done = 0; done < SECOND_BYTES; done += int(BUFFER_BYTES)) {
            mixer.mixUnlimited16(STEREO16, buffer.data(), BUFFER_BYTES);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MixEightTracks16Stereo(benchmark::State& state) { mixEightTracks(state, 0.5f); }
BENCHMARK(BM_MixEightTracks16Stereo)->Unit(benchmark::kMillisecond);

// Loud enough that most sums saturate.
void BM_MixEightTracks16StereoLoud(benchmark::State& state) { mixEightTracks(state, 3.0f); }
BENCHMARK(BM_MixEightTracks16StereoLoud)->Unit(benchmark::kMillisecond);

} // namespace
