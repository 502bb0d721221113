// The game's sounds, synthesised: struck and broken materials, the launch,
// the splash, the targets and the menu.

#include "Art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace art
{

namespace
{

// Every buffer, filter and file here uses this one rate; half of it, 11025 Hz, is the highest
// frequency a partial can hold without folding back.
const int RATE = 22050;
const float PI = 3.14159265f;

// Xorshift generator whose sequence depends on the seed alone, so synthesising a sound again
// repeats the same noise.
class Noise
{
public:
    // A zero state would stay zero through the shifts in next(), so the low bit is forced on;
    // seeds 12 and 13 therefore start the same sequence.
    explicit Noise(uint32_t seed) : m_state(seed | 1u) {}
    // White noise in [-1, 1].
    float next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // Maps the low 16 bits linearly: 0 gives -1, and 65535 gives 65535 / 32767.5 - 1 = 1.
        return float(m_state & 0xffff) / 32767.5f - 1.0f;
    }

private:
    uint32_t m_state;
};

// One-pole low-pass filter.
struct LowPass
{
    // The previous output, carried from sample to sample, so one filter must serve one stream, in
    // order.
    float y = 0;
    float run(float x, float cutoff)
    {
        // The share of the gap to the input that one sample closes: about 0.13 for a cutoff of 500
        // Hz, 0.58 for 3000. Working it out per call lets the cutoff move during a sound, as in
        // launch.wav.
        const float a = 1.0f - std::exp(-2 * PI * cutoff / float(RATE));
        y += a * (x - y);
        return y;
    }
};

using Signal = std::vector<float>;

// Starts silent because the generators below add into the buffer; 0.5 seconds gives 11025 samples.
Signal make(float seconds) { return Signal(size_t(seconds * float(RATE)), 0.0f); }

float t(size_t i) { return float(i) / float(RATE); }

// A decaying sine partial added at `start` seconds.
void partial(Signal& s, float start, float freq, float amp, float decay, float glide = 0)
{
    float phase = 0;
    // Runs to the end of the buffer, with the decay alone quietening it; a start past the end adds
    // nothing.
    for (size_t i = size_t(start * float(RATE)); i < s.size(); ++i) {
        const float tt = t(i) - start;
        // Summing the phase keeps the wave continuous while the frequency moves. glide is in Hz
        // per second: 700 with a glide of -1800 has dropped to 160 Hz after 0.3 seconds.
        phase += 2 * PI * (freq + glide * tt) / float(RATE);
        s[i] += amp * std::exp(-tt * decay) * std::sin(phase);
    }
}

// Filtered noise with an exponential decay.
void burst(Signal& s, float start, float amp, float decay, float cutoff, uint32_t seed, float highPass = 0)
{
    Noise n(seed);
    LowPass lp, hp;
    for (size_t i = size_t(start * float(RATE)); i < s.size(); ++i) {
        const float tt = t(i) - start;
        float x = lp.run(n.next(), cutoff);
        // Taking away a low-passed copy leaves what lies above highPass, so both filters together
        // keep a band, roughly 2000 to 8000 Hz in hit_glass.wav.
        if (highPass > 0)
            x -= hp.run(x, highPass);
        s[i] += amp * std::exp(-tt * decay) * x;
    }
}

// A soft square tone with attack and release, for the jingles.
void note(Signal& s, float start, float length, float freq, float amp)
{
    // Clamped to the buffer, so a note that runs past the end is cut off there, before its
    // release.
    const size_t from = size_t(start * float(RATE)), to = std::min(s.size(), size_t((start + length) * float(RATE)));
    for (size_t i = from; i < to; ++i) {
        const float tt = t(i) - start;
        // Three factors: a 10 ms attack, a steady decay and a 30 ms release reaching zero at
        // length. The ramps avoid clicks where notes start and stop.
        const float env = std::min(1.0f, tt / 0.01f) * std::exp(-tt * 3.0f) * std::min(1.0f, (length - tt) / 0.03f);
        const float ph = 2 * PI * freq * tt;
        // The first three odd harmonics, which a square wave also has, with the upper ones kept
        // weak.
        const float v = std::sin(ph) + 0.3f * std::sin(3 * ph) + 0.12f * std::sin(5 * ph);
        s[i] += amp * env * v;
    }
}

// Ramps only the tail down to zero, over at most 110 samples (5 ms), so that playback does not end
// on a click; the start keeps its full strike.
void fadeEdges(Signal& s)
{
    const size_t n = std::min<size_t>(s.size() / 2, size_t(RATE / 200));
    for (size_t i = 0; i < n; ++i) {
        s[s.size() - 1 - i] *= float(i) / float(n);
    }
}

// Scales the loudest sample to peak, so amplitudes within one sound matter only relative to each
// other. A silent buffer stays as it is, which avoids dividing by zero.
void normalise(Signal& s, float peak)
{
    float m = 0;
    for (float v : s)
        m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : s)
            v *= peak / m;
}

void writeWav(const std::string& path, const Signal& s)
{
    std::vector<unsigned char> out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&out](uint32_t v) {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    };
    const uint32_t bytes = uint32_t(s.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes of tag and size: 4 for WAVE, 24 for the fmt chunk
    // and 8 for the data header make 36.
    u32(36 + bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);            // PCM
    u16(1);            // mono
    u32(RATE);
    u32(RATE * 2);     // bytes per second
    u16(2);            // block align
    u16(16);           // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(bytes);
    // Clamping comes first because a value beyond 1 would not fit 16 bits; -1 becomes -32767,
    // stored as its two's complement bytes, low byte first.
    for (float v : s)
        u16(uint32_t(uint16_t(int16_t(std::lround(std::max(-1.0f, std::min(1.0f, v)) * 32767.0f)))));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose is called even after a short write, and its own result counts because buffered bytes
    // may only reach the disk then.
    if (std::fclose(f) != 0 || !ok)
        throw std::runtime_error("cannot write " + path);
}

// One table row: the generator fills a silent buffer of the given seconds, which is then scaled to
// peak.
struct Sound
{
    const char* file;
    float seconds;
    float peak;
    std::function<void(Signal&)> make;
};

const Sound SOUNDS[] = {
    {"hit_wood.wav", 0.18f, 0.8f, [](Signal& s) {
        partial(s, 0, 190, 1.0f, 30);
        partial(s, 0, 410, 0.5f, 45);
        burst(s, 0, 0.7f, 70, 3000, 11);
    }},
    {"hit_stone.wav", 0.22f, 0.85f, [](Signal& s) {
        partial(s, 0, 95, 1.0f, 22, -60);
        burst(s, 0, 0.9f, 40, 900, 12);
    }},
    {"hit_glass.wav", 0.35f, 0.6f, [](Signal& s) {
        partial(s, 0, 2350, 0.8f, 14);
        partial(s, 0, 3170, 0.6f, 18);
        partial(s, 0, 4420, 0.3f, 25);
        burst(s, 0, 0.3f, 120, 8000, 13, 2000);
    }},
    {"break_wood.wav", 0.5f, 0.85f, [](Signal& s) {
        for (int k = 0; k < 7; ++k) {
            // The k % 3 term makes the cracks uneven: they fall at 0.02, 0.085, 0.15 and 0.185
            // seconds, and so on, each weaker than the last.
            const float at = 0.02f + 0.055f * float(k) + 0.01f * float(k % 3);
            burst(s, at, 1.0f - 0.1f * float(k), 60, 2500, 20u + unsigned(k));
            partial(s, at, 150.0f + 40.0f * float(k % 4), 0.5f, 40);
        }
    }},
    {"break_stone.wav", 0.65f, 0.85f, [](Signal& s) {
        burst(s, 0, 1.0f, 7, 500, 30);
        for (int k = 0; k < 6; ++k)
            burst(s, 0.05f + 0.08f * float(k), 0.5f, 35, 1500, 31u + unsigned(k));
        partial(s, 0, 70, 0.7f, 9, -30);
    }},
    {"break_glass.wav", 0.7f, 0.6f, [](Signal& s) {
        burst(s, 0, 0.8f, 9, 9000, 40, 3000);
        const float freqs[] = {2900, 3600, 4100, 5200, 2500, 4700, 3300, 6100};
        for (int k = 0; k < 8; ++k)
            partial(s, 0.01f + 0.045f * float(k), freqs[k], 0.35f, 20);
    }},
    {"launch.wav", 0.4f, 0.8f, [](Signal& s) {
        // A band's twang and the whoosh of the flight.
        partial(s, 0, 220, 0.8f, 12, -120);
        partial(s, 0, 440, 0.3f, 18, -200);
        Noise n(50);
        LowPass lp;
        for (size_t i = 0; i < s.size(); ++i) {
            const float tt = t(i);
            // Half a sine over 0.4 seconds, the length of the sound: silent at both ends, loudest
            // at 0.2.
            const float env = std::sin(PI * std::min(1.0f, tt / 0.4f));
            s[i] += 0.6f * env * lp.run(n.next(), 600 + 2500 * tt);
        }
    }},
    {"stretch.wav", 0.3f, 0.45f, [](Signal& s) {
        float phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const float tt = t(i);
            // The pitch climbs from 70 Hz by 60 Hz per second, with a wobble of 8 Hz either way
            // for a creak.
            phase += 2 * PI * (70 + 60 * tt + 8 * std::sin(tt * 60)) / float(RATE);
            const float saw = std::fmod(phase / (2 * PI), 1.0f) * 2 - 1;
            s[i] += saw * std::min(1.0f, tt / 0.05f) * std::exp(-tt * 4);
        }
    }},
    {"splash.wav", 0.6f, 0.8f, [](Signal& s) {
        burst(s, 0, 1.0f, 8, 1800, 60);
        burst(s, 0, 0.5f, 25, 5000, 61, 800);
        for (int k = 0; k < 5; ++k)
            partial(s, 0.08f + 0.07f * float(k), 500.0f + 120.0f * float(k % 3), 0.25f, 30, 1500);
    }},
    {"target_pop.wav", 0.3f, 0.8f, [](Signal& s) {
        partial(s, 0, 700, 1.0f, 12, -1800);
        burst(s, 0, 0.3f, 60, 2000, 70);
    }},
    {"click.wav", 0.05f, 0.6f, [](Signal& s) {
        partial(s, 0, 1500, 1.0f, 120);
        burst(s, 0, 0.4f, 200, 6000, 80);
    }},
    {"victory.wav", 1.3f, 0.7f, [](Signal& s) {
        const float c5 = 523.25f;
        // Semitones above c5, turned into frequency by 2^(step / 12): 12 doubles it to 1046.5 Hz.
        const float steps[] = {0, 4, 7, 12, 7, 12};
        const float at[] = {0, 0.12f, 0.24f, 0.36f, 0.56f, 0.68f};
        for (int k = 0; k < 6; ++k)
            note(s, at[k], k == 5 ? 0.6f : 0.2f, c5 * std::pow(2.0f, steps[k] / 12.0f), 0.5f);
        // A quieter second voice, 16 semitones up, sounds together with the last note as a chord.
        note(s, 0.68f, 0.6f, c5 * std::pow(2.0f, 16.0f / 12.0f), 0.3f);
    }},
    {"fail.wav", 1.0f, 0.6f, [](Signal& s) {
        const float g4 = 392.0f;
        const float steps[] = {0, -1, -3, -5};
        for (int k = 0; k < 4; ++k)
            note(s, 0.2f * float(k), k == 3 ? 0.4f : 0.2f, g4 * std::pow(2.0f, steps[k] / 12.0f), 0.5f);
    }},
    {"star.wav", 0.35f, 0.6f, [](Signal& s) {
        partial(s, 0, 1318.5f, 0.7f, 9);
        partial(s, 0.06f, 1975.5f, 0.5f, 10);
    }},
};

} // namespace

// Returns the bare file names in table order. A file that cannot be written throws and ends the
// run, leaving the earlier ones in place.
std::vector<std::string> writeSounds(const std::string& folder)
{
    std::vector<std::string> written;
    for (const Sound& sound : SOUNDS) {
        Signal s = make(sound.seconds);
        sound.make(s);
        normalise(s, sound.peak);
        fadeEdges(s);
        writeWav(folder + "/" + sound.file, s);
        written.push_back(sound.file);
    }
    return written;
}

} // namespace art
