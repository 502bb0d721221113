/*
 * Reads a file below the application-data root by passing the stream calls on to an inner
 * FileInputStream.
 */
#include "io/AppDataInputStream.h"
#include "io/detail.h"

namespace io
{

// The name is resolved against the root before the inner stream is constructed, so that stream
// receives the combined path, not the bare name.
AppDataInputStream::AppDataInputStream(const std::string& name)
    : m_stream(detail::pathUnderRoot(detail::appdataPath(), name), FileInputStream::REGULAR_ONLY)
{
}

AppDataInputStream::~AppDataInputStream() {}

int AppDataInputStream::read(void* buffer, int count) { return m_stream.read(buffer, count); }

int AppDataInputStream::skip(int count) { return m_stream.skip(count); }

bool AppDataInputStream::seek(int offset, SeekMode mode) { return m_stream.seek(offset, mode); }

int AppDataInputStream::available() const { return m_stream.available(); }

std::string AppDataInputStream::toString() const { return m_stream.toString(); }

std::string AppDataInputStream::path() { return detail::appdataPath(); }

} // namespace io
