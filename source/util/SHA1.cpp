/*
 * Computes SHA-1 digests in one pass over a message held wholly in memory. SHA1::digest runs
 * compress over the full 64-byte blocks in place, then over one or two padded blocks built on the
 * stack, and writes the five state words out big-endian. The hash overloads differ in how they
 * take the input; each calls digest and turns the 20 raw bytes into text through Base16.
 */
#include "util/SHA1.h"

#include "util/Base16.h"

#include <cstdint>
#include <cstring>

namespace util
{

namespace
{

// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Each byte is widened before the shift; as a plain int, a first byte of 0x80 or more shifted by
// 24 would not fit. Bytes 01 02 03 04 give 0x01020304 on any host.
inline uint32_t load32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint32_t ch(uint32_t b, uint32_t c, uint32_t d)
{
    return d ^ (b & (c ^ d));
}

inline uint32_t parity(uint32_t b, uint32_t c, uint32_t d)
{
    return b ^ c ^ d;
}

inline uint32_t maj(uint32_t b, uint32_t c, uint32_t d)
{
    return (b & c) | (d & (b | c));
}

// One step with the roles of the five words passed in, so that five calls
// in a row rotate the roles instead of moving the words around.
template <uint32_t (*F)(uint32_t, uint32_t, uint32_t)>
inline __attribute__((always_inline)) void step(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t k, uint32_t w)
{
    e += rotl(a, 5) + F(b, c, d) + k + w;
    b = rotl(b, 30);
}

// Forced inline: called out of line, the five words would live in memory.
template <uint32_t (*F)(uint32_t, uint32_t, uint32_t)>
inline __attribute__((always_inline)) void twentySteps(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t k,
                        const uint32_t* w)
{
    // Five steps bring the roles back to where they began, so the loop advances by five and the
    // caller's a to e need no reordering.
    for (int i = 0; i < 20; i += 5) {
        step<F>(a, b, c, d, e, k, w[i]);
        step<F>(e, a, b, c, d, k, w[i + 1]);
        step<F>(d, e, a, b, c, k, w[i + 2]);
        step<F>(c, d, e, a, b, k, w[i + 3]);
        step<F>(b, c, d, e, a, k, w[i + 4]);
    }
}

void compress(uint32_t state[5], const unsigned char* block)
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = load32(block + 4 * i);
    for (int i = 16; i < 80; ++i)
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    // The steps work on copies because the state from before the block is added back at the end.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    twentySteps<ch>(a, b, c, d, e, 0x5a827999u, w);
    twentySteps<parity>(a, b, c, d, e, 0x6ed9eba1u, w + 20);
    twentySteps<maj>(a, b, c, d, e, 0x8f1bbcdcu, w + 40);
    twentySteps<parity>(a, b, c, d, e, 0xca62c1d6u, w + 60);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

} // namespace

void SHA1::digest(const void* data, size_t size, unsigned char out[DIGEST_SIZE])
{
    uint32_t state[5] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u, 0xc3d2e1f0u};
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    size_t whole = size / 64;
    for (size_t i = 0; i < whole; ++i)
        compress(state, bytes + 64 * i);

    // The 0 to 63 bytes left, the 0x80 marker and the bit length; a tail of
    // 56 bytes or more leaves no room for the length, so it takes a second block.
    unsigned char block[128] = {};
    size_t rest = size - 64 * whole;
    // An empty vector may hand in a null pointer, so memcpy is skipped when nothing is left.
    if (rest > 0)
        std::memcpy(block, bytes + 64 * whole, rest);
    block[rest] = 0x80;
    // With 55 bytes left the marker lands at 55 and the length fills 56 to 63; with 56 left the
    // length moves to 120 to 127.
    size_t blocks = rest >= 56 ? 2 : 1;
    uint64_t bits = uint64_t(size) * 8;
    for (int i = 0; i < 8; ++i)
        block[64 * blocks - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    for (size_t i = 0; i < blocks; ++i)
        compress(state, block + 64 * i);

    for (int i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<unsigned char>(state[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(state[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(state[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(state[i]);
    }
}

std::string SHA1::hash(const void* data, int length)
{
    unsigned char out[DIGEST_SIZE];
    digest(length > 0 ? data : "", length > 0 ? static_cast<size_t>(length) : 0, out);
    return Base16::encode(std::string(reinterpret_cast<const char*>(out), DIGEST_SIZE));
}

std::string SHA1::hash(const std::string& bytes)
{
    unsigned char out[DIGEST_SIZE];
    digest(bytes.data(), bytes.size(), out);
    return Base16::encode(std::string(reinterpret_cast<const char*>(out), DIGEST_SIZE));
}

std::string SHA1::hash(const std::vector<char>& bytes)
{
    unsigned char out[DIGEST_SIZE];
    digest(bytes.data(), bytes.size(), out);
    return Base16::encode(std::string(reinterpret_cast<const char*>(out), DIGEST_SIZE));
}

} // namespace util
