/*
 * Writes bytes to a file through the C library's buffer. Because of that buffer, a write that
 * succeeded can still fail to reach the file when it is closed: close throws then, while the
 * destructor can only log. A null m_file marks a closed stream, so closing again does nothing.
 */
#include "io/FileOutputStream.h"
#include "io/FileInputStream.h"
#include "io/IOException.h"
#include "io/PathName.h"
#include "lang/log.h"

#include <cerrno>
#include <cstring>

namespace io
{

FileOutputStream::FileOutputStream(const std::string& path) : m_path(PathName(path).path), m_file(nullptr)
{
    m_file = std::fopen(m_path.c_str(), "wb");
    if (!m_file) {
        const int error = errno;
        throw IOException(lang::Format("Failed to open {0} for writing with errno {1} ({2})",
                                       shortenPathForMessage(m_path), error, std::strerror(error)));
    }
}

FileOutputStream::~FileOutputStream()
{
    if (m_file && std::fclose(m_file) != 0) {
        const int error = errno;
        lang::log::log("io", __FILE__, "~FileOutputStream", __LINE__, lang::log::ERROR,
                       "Failed to close %s with errno %d", m_path.c_str(), error);
    }
}

void FileOutputStream::write(const void* data, int count)
{
    // An empty write returns before the checks below, so it passes even after close.
    if (count <= 0)
        return;
    // A short write is an error whether or not the C library flagged it.
    if (!m_file || !data || std::fwrite(data, 1, size_t(count), m_file) < size_t(count)) {
        if (m_file)
            std::clearerr(m_file);
        throw IOException(lang::Format("Failed to write {0} bytes to {1}", std::to_string(count), m_path));
    }
}

std::string FileOutputStream::toString() const { return m_path; }

void FileOutputStream::close()
{
    if (!m_file)
        return;
    std::FILE* file = m_file;
    // Cleared before fclose, because the FILE is gone even when closing fails; otherwise the
    // destructor would close it a second time.
    m_file = nullptr;
    if (std::fclose(file) != 0)
        throw IOException(lang::Format("Failed to close {0} with errno {1}", m_path, errno));
}

std::string FileOutputStream::path() { return FileInputStream::path(); }

} // namespace io
