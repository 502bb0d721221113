#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace io
{

// Base of every byte source. A plain InputStream wraps another stream and
// forwards every operation to it: borrowed when given by reference, kept alive
// when given by handle. Concrete sources wrap nothing and override all five
// operations.
//
// Contract of every input stream: read copies at most count bytes and returns
// how many, fewer only at the end of the data (0 there); skip advances by at
// most count bytes and returns the distance; seek returns true on success;
// available is the number of bytes left, or negative when unknown; toString
// names the stream for messages.
class InputStream : public lang::Object
{
public:
    // The values equal the standard I/O seek origins.
    enum SeekMode
    {
        SEEKMODE_START = 0,
        SEEKMODE_CURRENT = 1,
        SEEKMODE_END = 2
    };

    // Forwards to stream without owning it; stream must outlive this one.
    InputStream(InputStream& stream);
    // Forwards to stream and holds a reference to it; concrete streams pass
    // an empty handle.
    explicit InputStream(lang::Ptr<InputStream> stream);
    // Streams are not copied (building over another stream is the wrap above).
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
    ~InputStream() override;

    // Without a forwarding target these read nothing, seek fails and the
    // name is "InputStream".
    virtual int read(void* buffer, int count);
    virtual int skip(int count);
    virtual bool seek(int offset, SeekMode mode);
    virtual int available() const;
    virtual std::string toString() const;

    // The stream this one forwards to; null when it wraps nothing.
    InputStream* getEmbeddedStream() const;

protected:
    // Over an empty handle: for concrete streams.
    InputStream();

private:
    lang::Ptr<InputStream> m_ownedStream;
    InputStream* m_embeddedStream;
};

} // namespace io
