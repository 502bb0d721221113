#pragma once

#include "io/detail.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gametest
{

using Bytes = std::vector<unsigned char>;

// Big-endian writer for hand-made resource files.
struct Writer
{
    Bytes bytes;

    Writer& u8(int v)
    {
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Writer& be16(int v) { return u8(v >> 8).u8(v); }
    Writer& be32(int64_t v) { return u8(int(v >> 24)).u8(int(v >> 16)).u8(int(v >> 8)).u8(int(v)); }
    Writer& tag(const char* t) { return u8(t[0]).u8(t[1]).u8(t[2]).u8(t[3]); }
    Writer& utf(const std::string& s)
    {
        be16(int(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Writer& strings(const std::vector<std::string>& list)
    {
        for (const std::string& s : list)
            utf(s);
        return *this;
    }
    Writer& raw(const Bytes& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // {tag, length, body}; length defaults to the body's size.
    Writer& chunk(const char* t, const Bytes& body, int64_t length = -1)
    {
        return tag(t).be32(length < 0 ? int64_t(body.size()) : length).raw(body);
    }
};

// The magic and a size field over the given chunks (default: their size).
inline Bytes container(const Bytes& chunks, int64_t size = -1)
{
    Writer w;
    w.tag("ZQ4T").be32(size < 0 ? int64_t(chunks.size()) : size).raw(chunks);
    return w.bytes;
}

inline Bytes localeList(const char* t, const std::vector<std::string>& list)
{
    Writer w;
    w.be16(int(list.size())).strings(list);
    Writer c;
    c.chunk(t, w.bytes);
    return c.bytes;
}

inline Bytes textsChunk(const std::vector<std::string>& texts)
{
    Writer w;
    w.strings(texts);
    Writer c;
    c.chunk("TXGP", w.bytes);
    return c.bytes;
}

// A "TEXT" chunk of the given version around its sub-chunks.
inline Bytes textChunk(const Bytes& subChunks, int version = 1)
{
    Writer body;
    body.be16(version).raw(subChunks);
    Writer c;
    c.chunk("TEXT", body.bytes);
    return c.bytes;
}

// A whole container: codes, ids, and one text list per locale.
inline Bytes textContainer(const std::vector<std::string>& codes, const std::vector<std::string>& ids,
                           const std::vector<std::vector<std::string>>& texts)
{
    Writer sub;
    sub.raw(localeList("LDAT", codes)).raw(localeList("LIDS", ids));
    for (const auto& list : texts)
        sub.raw(textsChunk(list));
    return container(textChunk(sub.bytes));
}

// The older layout without the magic, with its offset table.
inline Bytes headerless(const std::vector<std::string>& codes, const std::vector<std::string>& ids,
                        const std::vector<std::vector<std::string>>& texts)
{
    Writer block;
    block.u8(int(codes.size())).strings(codes);
    Writer w;
    w.u8(0x7F).be32(int64_t(block.bytes.size())).raw(block.bytes);
    w.be16(int(ids.size())).strings(ids);
    std::vector<Bytes> lists;
    for (const auto& list : texts) {
        Writer t;
        t.strings(list);
        lists.push_back(t.bytes);
    }
    // Entry i counts from its own end: the rest of the table, then the lists before i.
    int64_t before = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        w.be32(int64_t(4 * (lists.size() - 1 - i)) + before);
        before += int64_t(lists[i].size());
    }
    for (const Bytes& list : lists)
        w.raw(list);
    return w.bytes;
}

// A bundle root of its own for the test's files; the earlier root comes back
// at the end.
class Bundle
{
public:
    Bundle() : m_saved(io::detail::bundlePath())
    {
        std::string pattern = ::testing::TempDir() + "tumble-game-XXXXXX";
        if (mkdtemp(&pattern[0]))
            m_root = pattern;
        io::detail::setBundlePath(m_root);
    }
    ~Bundle()
    {
        io::detail::setBundlePath(m_saved);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    // Writes name (relative to the root) and returns the name.
    std::string write(const std::string& name, const Bytes& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(m_root + "/" + name).parent_path());
        std::ofstream out(m_root + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return name;
    }
    const std::string& root() const { return m_root; }

private:
    std::string m_saved;
    std::string m_root;
};

} // namespace gametest
