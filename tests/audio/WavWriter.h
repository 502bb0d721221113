#pragma once

#include "io/ByteArrayInputStream.h"
#include "io/InputStream.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace audiotest
{

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& out, unsigned v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// One RIFF chunk. The declared size defaults to the body's; an odd body gets
// the RIFF pad byte unless pad is false.
struct Chunk
{
    std::string id;
    Bytes body;
    bool pad = true;
    int64_t declaredSize = -1;
};

// A tiny RIFF/WAVE writer for fixtures: "RIFF", size, "WAVE", then the chunks
// in the order given.
inline Bytes makeWav(const std::vector<Chunk>& chunks, const char* riff = "RIFF", const char* wave = "WAVE")
{
    Bytes body;
    for (const Chunk& c : chunks) {
        body.insert(body.end(), c.id.begin(), c.id.end());
        put32(body, c.declaredSize >= 0 ? uint32_t(c.declaredSize) : uint32_t(c.body.size()));
        body.insert(body.end(), c.body.begin(), c.body.end());
        if (c.pad && c.body.size() % 2 != 0)
            body.push_back(0);
    }
    Bytes out(riff, riff + 4);
    put32(out, uint32_t(body.size() + 4));
    out.insert(out.end(), wave, wave + 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The body of a "fmt " chunk; extra zero bytes follow the 16 PCM fields.
inline Bytes fmtBody(unsigned tag, unsigned channels, uint32_t rate, unsigned bits, int extra = 0)
{
    Bytes b;
    const unsigned align = channels * bits / 8;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * align);
    put16(b, align);
    put16(b, bits);
    b.insert(b.end(), size_t(extra), 0);
    return b;
}

inline Bytes pcm16(const std::vector<int16_t>& samples)
{
    Bytes b;
    for (int16_t s : samples)
        put16(b, uint16_t(s));
    return b;
}

// A byte pattern that shows misplaced reads: byte i is (i * 7 + 3) mod 251.
inline Bytes pattern(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t((i * 7 + 3) % 251);
    return b;
}

inline Bytes simpleWav(const Bytes& data, unsigned channels = 2, unsigned bits = 16, uint32_t rate = 44100)
{
    return makeWav({{"fmt ", fmtBody(1, channels, rate, bits)}, {"data", data}});
}

inline lang::Ptr<io::InputStream> streamOf(const Bytes& bytes)
{
    return lang::Ptr<io::InputStream>(new io::ByteArrayInputStream(bytes.data(), int(bytes.size())));
}

} // namespace audiotest
