/*
 * Opens a file as a C stream and reads, positions and measures it through that stream. The
 * constructor checks what the path names, opens a descriptor, checks again on the descriptor and
 * hands it to m_file, which the other operations use and the destructor closes. Failures surface
 * as IOException, except that seek returns false and available returns -1 where no position can be
 * told.
 */
#include "io/FileInputStream.h"
#include "io/FileKind.h"
#include "io/IOException.h"
#include "io/PathName.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io
{

std::string shortenPathForMessage(const std::string& path)
{
    // A path of 129 characters becomes 4 + 124 = 128, so the result is never longer than 128
    // characters.
    return path.size() >= 129 ? "... " + path.substr(path.size() - 124) : path;
}

namespace
{

IOException openFailed(const std::string& path, int error)
{
    return IOException(lang::Format("Failed to open {0} with errno {1} ({2})", shortenPathForMessage(path), error,
                                    std::strerror(error)));
}

[[noreturn]] void refuse(const std::string& path, const struct stat& info)
{
    // A folder gets the errno form of the message, the same as a failed open.
    if (S_ISDIR(info.st_mode))
        throw openFailed(path, EISDIR);
    throw IOException(lang::Format("Failed to open {0}: it is {1}, not a regular file", shortenPathForMessage(path),
                                   fileKind(info.st_mode)));
}

} // namespace

FileInputStream::FileInputStream(const std::string& path, Kinds kinds) : m_path(PathName(path).path), m_file(nullptr)
{
    // Opened without waiting for a named pipe's writer, so that the open
    // never blocks; a device that is refused is not opened at all. Links are
    // followed.
    struct stat info;
    // A failing stat is passed over here, since the open below meets the problem itself and
    // reports its errno.
    if (kinds == REGULAR_ONLY && ::stat(m_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        refuse(m_path, info);
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        throw openFailed(m_path, error);
    }
    if (fstat(fd, &info) != 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw openFailed(m_path, error);
    }
    // Opening folders would succeed; reading one would only fail later.
    if (S_ISDIR(info.st_mode) || (kinds == REGULAR_ONLY && !S_ISREG(info.st_mode))) {
        ::close(fd);
        refuse(m_path, info);
    }
    // Reads wait for data as usual; a pipe without a writer reads as ended.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the descriptor belongs to m_file and fclose releases it; only when fdopen fails
    // must it be closed by hand.
    m_file = fdopen(fd, "rb");
    if (!m_file) {
        const int error = errno;
        ::close(fd);
        throw openFailed(m_path, error);
    }
}

FileInputStream::~FileInputStream()
{
    if (m_file)
        std::fclose(m_file);
}

int FileInputStream::read(void* buffer, int count)
{
    if (count <= 0)
        return 0;
    const size_t got = std::fread(buffer, 1, size_t(count), m_file);
    // A short count alone is just the end of the file; only the error flag makes it a failure. The
    // flag is cleared so that a later read is not blamed for this one.
    if (got < size_t(count) && std::ferror(m_file)) {
        std::clearerr(m_file);
        throw IOException(lang::Format("Failed to read {0} bytes from {1}", std::to_string(count), m_path));
    }
    return int(got);
}

int FileInputStream::skip(int count)
{
    if (count <= 0)
        return 0;
    if (std::fseek(m_file, count, SEEK_CUR) != 0)
        throw IOException(lang::Format("Failed to skip {0} bytes from {1}", std::to_string(count), m_path));
    return count;
}

bool FileInputStream::seek(int offset, SeekMode mode) { return std::fseek(m_file, offset, int(mode)) == 0; }

int FileInputStream::available() const
{
    // The size is found by moving to the end and back, with the old position restored before any
    // result is returned. At position 30 of a 100-byte file this gives 70; distances beyond
    // INT_MAX are capped to it.
    const long position = std::ftell(m_file);
    if (position < 0)
        return -1;
    long end = -1;
    if (std::fseek(m_file, 0, SEEK_END) == 0)
        end = std::ftell(m_file);
    std::fseek(m_file, position, SEEK_SET);
    if (std::ferror(m_file)) {
        std::clearerr(m_file);
        throw IOException(lang::Format("Failed to seek {0}", m_path));
    }
    if (end < 0)
        return -1;
    if (end <= position)
        return 0;
    return end - position > INT_MAX ? INT_MAX : int(end - position);
}

std::string FileInputStream::toString() const { return m_path; }

std::string FileInputStream::path()
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer))
        return ".";
    return PathName(static_cast<const char*>(buffer)).path;
}

} // namespace io
