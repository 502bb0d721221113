/*
 * Reads a file below the bundle root by passing the stream calls on to an inner FileInputStream.
 */
#include "io/BundleInputStream.h"
#include "io/detail.h"

namespace io
{

// The inner stream gets the path that pathUnderRoot builds from root and name, and toString()
// later reports what that stream says.
BundleInputStream::BundleInputStream(const std::string& name)
    : m_stream(detail::pathUnderRoot(detail::bundlePath(), name), FileInputStream::REGULAR_ONLY)
{
}

BundleInputStream::~BundleInputStream() {}

int BundleInputStream::read(void* buffer, int count) { return m_stream.read(buffer, count); }

int BundleInputStream::skip(int count) { return m_stream.skip(count); }

bool BundleInputStream::seek(int offset, SeekMode mode) { return m_stream.seek(offset, mode); }

int BundleInputStream::available() const { return m_stream.available(); }

std::string BundleInputStream::toString() const { return m_stream.toString(); }

std::string BundleInputStream::path() { return detail::bundlePath(); }

} // namespace io
