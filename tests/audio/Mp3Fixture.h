/*
 * Makes a sine tone as a WAV and turns it into MP3 bytes by running lame through the shell on
 * files in a fresh folder under /tmp. An empty result means no MP3 could be made, so callers have
 * to check for it.
 */
#pragma once

#include "WavWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace audiotest
{

// A stereo 16-bit tone: 440 Hz left, 660 Hz right.
inline Bytes toneWav(int frames, int rate = 44100)
{
    std::vector<int16_t> samples;
    samples.reserve(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // An amplitude of 12000 stays well inside the 16-bit limit of 32767.
        samples.push_back(int16_t(12000 * std::sin(2 * M_PI * 440 * i / rate)));
        samples.push_back(int16_t(12000 * std::sin(2 * M_PI * 660 * i / rate)));
    }
    return simpleWav(pcm16(samples), 2, 16, uint32_t(rate));
}

// Encodes a generated tone with the lame command-line encoder; empty on
// failure (lame missing).
inline Bytes encodeMp3(const Bytes& wav)
{
    char folder[] = "/tmp/tumble-audio-XXXXXX";
    if (!mkdtemp(folder))
        return {};
    const std::string in = std::string(folder) + "/tone.wav";
    const std::string out = std::string(folder) + "/tone.mp3";
    {
        // The block closes the file, so its bytes are written out before lame opens it.
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    }
    const std::string command = "lame --quiet -b 128 '" + in + "' '" + out + "' </dev/null";
    Bytes mp3;
    if (std::system(command.c_str()) == 0) {
        std::ifstream f(out, std::ios::binary);
        mp3.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // rmdir only removes an empty folder, so both files go first.
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(folder);
    return mp3;
}

} // namespace audiotest
