/*
 * Collects bytes through appending methods that return the object, so that a whole file can be
 * written as one chained expression and nested from smaller ones. Lengths are taken from the
 * content where a method writes them itself; a wrong one is made by writing tag and number by
 * hand.
 */
#pragma once

// Big-endian byte strings for hand-made resource files, malformed ones included.

#include <cstdint>
#include <string>
#include <vector>

namespace gametest
{

class Bytes
{
public:
    std::vector<unsigned char> bytes;

    Bytes& u8(int v)
    {
        // The cast keeps the low eight bits, so the callers shift without masking: i16(-4) gives
        // FF FC.
        bytes.push_back((unsigned char)v);
        return *this;
    }
    Bytes& i16(int v) { return u8(v >> 8).u8(v); }
    // The wide parameter admits 0x80000000, which does not fit an int.
    Bytes& i32(int64_t v) { return u8(int(v >> 24)).u8(int(v >> 16)).u8(int(v >> 8)).u8(int(v)); }
    Bytes& tag(const char* t) { return u8(t[0]).u8(t[1]).u8(t[2]).u8(t[3]); }
    Bytes& utf(const std::string& s)
    {
        // The prefix counts bytes, not characters.
        i16(int(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const Bytes& other)
    {
        bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
        return *this;
    }
    // {tag, length, body}.
    Bytes& chunk(const char* t, const Bytes& body) { return tag(t).i32(int64_t(body.size())).raw(body); }
    int size() const { return int(bytes.size()); }
    const void* data() const { return bytes.data(); }

    // "ZQ4T", the size of the chunks, the chunks.
    static Bytes container(const Bytes& chunks)
    {
        Bytes b;
        b.tag("ZQ4T").i32(chunks.size()).raw(chunks);
        return b;
    }
};

} // namespace gametest
