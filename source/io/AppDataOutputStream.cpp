#include "io/AppDataOutputStream.h"
#include "io/IOException.h"
#include "io/detail.h"
#include "lang/log.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <unistd.h>

namespace io
{

AppDataOutputStream::AppDataOutputStream(const std::string& name)
    : m_target(detail::pathUnderRoot(detail::appdataPath(), name)), m_temporary(m_target + ".tmp"),
      m_file(nullptr), m_failed(false), m_uncaught(std::uncaught_exceptions())
{
    m_file = std::fopen(m_temporary.c_str(), "wb");
    if (!m_file)
        throw IOException(lang::Format("Failed to open {0} for writing, with errno {1}", m_target, errno));
}

AppDataOutputStream::~AppDataOutputStream()
{
    if (!m_file)
        return;
    // An exception unwinding past the stream means its writer gave up.
    if (m_failed || std::uncaught_exceptions() > m_uncaught) {
        lang::log::log("io", __FILE__, "~AppDataOutputStream", __LINE__, lang::log::WARNING,
                       "Discarded unfinished %s\n", m_target.c_str());
        abandon();
        return;
    }
    const int error = finish();
    if (error != 0) {
        lang::log::log("io", __FILE__, "~AppDataOutputStream", __LINE__, lang::log::ERROR,
                       "Failed to save %s with errno %d\n", m_target.c_str(), error);
    }
}

void AppDataOutputStream::write(const void* data, int count)
{
    if (count <= 0)
        return;
    if (!m_file || !data || std::fwrite(data, 1, size_t(count), m_file) < size_t(count)) {
        m_failed = true;
        throw IOException(lang::Format("Failed to write {1} bytes to {0}", m_target, count));
    }
}

std::string AppDataOutputStream::toString() const { return m_target; }

void AppDataOutputStream::close()
{
    if (!m_file) {
        if (m_failed)
            throw IOException(lang::Format("Failed to save {0} with errno {1}", m_target, EIO));
        return;
    }
    const int error = m_failed ? EIO : finish();
    if (m_file)
        abandon();
    if (error != 0) {
        m_failed = true;
        throw IOException(lang::Format("Failed to save {0} with errno {1}", m_target, error));
    }
}

std::string AppDataOutputStream::path() { return detail::appdataPath(); }

int AppDataOutputStream::finish()
{
    std::FILE* file = m_file;
    m_file = nullptr;
    int error = 0;
    if (std::fflush(file) != 0 || std::ferror(file))
        error = errno ? errno : EIO;
    if (error == 0 && fsync(fileno(file)) != 0)
        error = errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        error = errno;
    if (error != 0)
        std::remove(m_temporary.c_str());
    return error;
}

void AppDataOutputStream::abandon()
{
    std::fclose(m_file);
    m_file = nullptr;
    std::remove(m_temporary.c_str());
}

} // namespace io
