#pragma once

#include "io/InputStream.h"

#include <string>
#include <vector>

namespace io
{

// An input stream over its own copy of some bytes. Never throws on its own:
// reads and skips past the end return short counts and seeks are clamped to
// the data.
class ByteArrayInputStream : public InputStream
{
public:
    // An empty stream, to be filled with reset.
    ByteArrayInputStream();
    // Copies size bytes from data (size zero bytes when data is null); name,
    // when given, is what toString() says.
    ByteArrayInputStream(const void* data, int size, const std::string& name = std::string());
    // Takes the bytes over without copying them; name as above.
    ByteArrayInputStream(std::vector<unsigned char>&& bytes, const std::string& name);
    // Reads source to its end (or up to its available() count when that is
    // positive) and takes source.toString() as the name. Only the bytes
    // actually delivered are kept. An available() of 0 reads nothing.
    explicit ByteArrayInputStream(InputStream& source);
    // The same under another name.
    ByteArrayInputStream(InputStream& source, const std::string& name);
    // The same for a memory source: copies what is left of it.
    explicit ByteArrayInputStream(ByteArrayInputStream& source)
        : ByteArrayInputStream(static_cast<InputStream&>(source))
    {
    }
    ~ByteArrayInputStream() override;

    // Replaces the held bytes by size bytes from data (zeros where data is
    // null) and rewinds; the name stays.
    void reset(const void* data, int size);

    // The first held byte whatever the read position, or null when empty.
    const void* data() const;
    // The number of held bytes.
    int size() const { return int(m_bytes.size()); }

    int read(void* buffer, int count) override;
    int skip(int count) override;
    // Always true; an unknown mode leaves the position unchanged.
    bool seek(int offset, SeekMode mode) override;
    int available() const override;
    // The source's name, or "ByteArrayInputStream".
    std::string toString() const override;

private:
    std::vector<unsigned char> m_bytes;
    std::string m_name;
    int m_position;
};

} // namespace io
