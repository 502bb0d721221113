/*
 * Forwards each operation to the stream that getEmbeddedStream finds, or returns a neutral value
 * when there is none. An m_embeddedStream pointing at this object means the target, if any, is in
 * the owning handle; another value is a borrowed stream.
 */
#include "io/InputStream.h"

namespace io
{

InputStream::InputStream(InputStream& stream) : lang::Object(), m_embeddedStream(&stream) {}

InputStream::InputStream(lang::Ptr<InputStream> stream) : m_ownedStream(stream), m_embeddedStream(this) {}

InputStream::InputStream() : m_embeddedStream(this) {}

InputStream::~InputStream() {}

InputStream* InputStream::getEmbeddedStream() const
{
    // The self pointer is never returned as a target, since forwarding to it would recurse without
    // end.
    return m_embeddedStream == this ? m_ownedStream.get() : m_embeddedStream;
}

int InputStream::read(void* buffer, int count)
{
    InputStream* target = getEmbeddedStream();
    return target ? target->read(buffer, count) : 0;
}

int InputStream::skip(int count)
{
    InputStream* target = getEmbeddedStream();
    return target ? target->skip(count) : 0;
}

bool InputStream::seek(int offset, SeekMode mode)
{
    InputStream* target = getEmbeddedStream();
    return target ? target->seek(offset, mode) : false;
}

int InputStream::available() const
{
    const InputStream* target = getEmbeddedStream();
    return target ? target->available() : 0;
}

std::string InputStream::toString() const
{
    const InputStream* target = getEmbeddedStream();
    return target ? target->toString() : std::string("InputStream");
}

} // namespace io
