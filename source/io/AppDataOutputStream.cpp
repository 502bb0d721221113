#include "io/AppDataOutputStream.h"
#include "io/IOException.h"
#include "io/detail.h"
#include "lang/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace io
{

namespace
{

// The temporary file, made new: whatever stands at its name (a file left by
// an earlier run, a link, a pipe) is removed first, and the open neither
// follows a link nor takes anything that is already there, so the bytes go
// only into a new regular file of the folder. Returns the file, or null with
// the error number of the step that failed (a folder at the name is not
// removed: EISDIR).
std::FILE* createTemporary(const std::string& path, int& error)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = errno;
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error = errno;
        ::close(fd);
        ::unlink(path.c_str());
    }
    return file;
}

} // namespace

AppDataOutputStream::AppDataOutputStream(const std::string& name)
    : m_target(detail::pathUnderRoot(detail::appdataPath(), name)), m_temporary(m_target + ".tmp"),
      m_file(nullptr), m_failed(false), m_uncaught(std::uncaught_exceptions())
{
    int error = 0;
    m_file = createTemporary(m_temporary, error);
    if (!m_file)
        throw IOException(lang::Format("Failed to open {0} for writing, with errno {1}", m_target, error));
}

AppDataOutputStream::~AppDataOutputStream()
{
    if (!m_file)
        return;
    // An exception unwinding past the stream means its writer gave up.
    if (m_failed || std::uncaught_exceptions() > m_uncaught) {
        lang::log::log("io", __FILE__, "~AppDataOutputStream", __LINE__, lang::log::WARNING,
                       "Discarded unfinished %s", m_target.c_str());
        abandon();
        return;
    }
    const int error = finish();
    if (error != 0) {
        lang::log::log("io", __FILE__, "~AppDataOutputStream", __LINE__, lang::log::ERROR,
                       "Failed to save %s with errno %d (%s)", m_target.c_str(), error, std::strerror(error));
    }
}

void AppDataOutputStream::write(const void* data, int count)
{
    if (count <= 0)
        return;
    if (!m_file || !data || std::fwrite(data, 1, size_t(count), m_file) < size_t(count)) {
        const int error = m_file && data && std::ferror(m_file) ? errno : 0;
        m_failed = true;
        throw IOException(lang::Format("Failed to write {1} bytes to {0}", m_target, count), error);
    }
}

std::string AppDataOutputStream::toString() const { return m_target; }

void AppDataOutputStream::close()
{
    if (!m_file) {
        if (m_failed)
            throw IOException(
                lang::Format("Failed to save {0} with errno {1} ({2})", m_target, EIO, std::strerror(EIO)));
        return;
    }
    const int error = m_failed ? EIO : finish();
    if (m_file)
        abandon();
    if (error != 0) {
        m_failed = true;
        throw IOException(
            lang::Format("Failed to save {0} with errno {1} ({2})", m_target, error, std::strerror(error)));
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
        ::unlink(m_temporary.c_str());
    return error;
}

void AppDataOutputStream::abandon()
{
    std::fclose(m_file);
    m_file = nullptr;
    ::unlink(m_temporary.c_str());
}

} // namespace io
