#pragma once

// Hand-made localisation files in both layouts.

#include "Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gametest
{

using Strings = std::vector<std::string>;

// {tag, length, body} with a length of its own, for damaged files.
inline Bytes chunkWithLength(const char* t, const Bytes& body, int64_t length)
{
    return Bytes().tag(t).i32(length).raw(body);
}

// The magic, a given size field, the chunks.
inline Bytes containerWithSize(const Bytes& chunks, int64_t size)
{
    return Bytes().tag("ZQ4T").i32(size).raw(chunks);
}

// "LDAT" or "LIDS": an int16 count and the strings.
inline Bytes stringList(const char* t, const Strings& list)
{
    Bytes body;
    body.i16(int(list.size()));
    for (const std::string& s : list)
        body.utf(s);
    return Bytes().chunk(t, body);
}

inline Bytes textsChunk(const Strings& texts)
{
    Bytes body;
    for (const std::string& s : texts)
        body.utf(s);
    return Bytes().chunk("TXGP", body);
}

// A "TEXT" chunk of the given version around its sub-chunks.
inline Bytes textChunk(const Bytes& subChunks, int version = 1)
{
    return Bytes().chunk("TEXT", Bytes().i16(version).raw(subChunks));
}

// A whole container: codes, ids, and one text list per locale.
inline Bytes textContainer(const Strings& codes, const Strings& ids, const std::vector<Strings>& texts)
{
    Bytes sub;
    sub.raw(stringList("LDAT", codes)).raw(stringList("LIDS", ids));
    for (const Strings& list : texts)
        sub.raw(textsChunk(list));
    return Bytes::container(textChunk(sub));
}

// The older layout without the magic, with its offset table.
inline Bytes headerless(const Strings& codes, const Strings& ids, const std::vector<Strings>& texts)
{
    Bytes block;
    block.u8(int(codes.size()));
    for (const std::string& s : codes)
        block.utf(s);
    Bytes file;
    file.u8(0x7F).i32(block.size()).raw(block).i16(int(ids.size()));
    for (const std::string& s : ids)
        file.utf(s);
    std::vector<Bytes> lists;
    for (const Strings& list : texts) {
        Bytes t;
        for (const std::string& s : list)
            t.utf(s);
        lists.push_back(t);
    }
    // Entry i counts from its own end: the rest of the table, then the lists before i.
    int64_t before = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        file.i32(int64_t(4 * (lists.size() - 1 - i)) + before);
        before += lists[i].size();
    }
    for (const Bytes& list : lists)
        file.raw(list);
    return file;
}

} // namespace gametest
