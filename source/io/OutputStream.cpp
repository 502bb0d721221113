/*
 * Forwards writes and the name to a wrapped sink, borrowed or held by handle. An exception from
 * the target's write passes through unchanged.
 */
#include "io/OutputStream.h"
#include "io/IOException.h"

#include <string>

namespace io
{

OutputStream::OutputStream(OutputStream& stream) : lang::Object(), m_embeddedStream(&stream) {}

OutputStream::OutputStream(lang::Ptr<OutputStream> stream) : m_ownedStream(stream), m_embeddedStream(this) {}

OutputStream::OutputStream() : m_embeddedStream(this) {}

OutputStream::~OutputStream() {}

OutputStream* OutputStream::getEmbeddedStream() const
{
    // Pointing at itself marks a stream that borrows nothing; the handle then decides, and an
    // empty one leaves no target.
    return m_embeddedStream == this ? m_ownedStream.get() : m_embeddedStream;
}

void OutputStream::write(const void* data, int count)
{
    OutputStream* target = getEmbeddedStream();
    // Without a target only a positive count throws, as an empty write loses nothing.
    if (target) {
        target->write(data, count);
        return;
    }
    // Dropping the bytes silently would break the write contract.
    if (count > 0)
        throw IOException(lang::Format("Failed to write {0} bytes to {1}", std::to_string(count), toString()));
}

std::string OutputStream::toString() const
{
    const OutputStream* target = getEmbeddedStream();
    return target ? target->toString() : std::string("OutputStream");
}

} // namespace io
