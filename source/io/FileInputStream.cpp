#include "io/FileInputStream.h"
#include "io/IOException.h"
#include "io/PathName.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace io
{

std::string shortenPathForMessage(const std::string& path)
{
    return path.size() >= 129 ? "... " + path.substr(path.size() - 124) : path;
}

FileInputStream::FileInputStream(const std::string& path) : m_path(PathName(path).path), m_file(nullptr)
{
    m_file = std::fopen(m_path.c_str(), "rb");
    int error = errno;
    if (m_file) {
        // fopen opens folders too; reading one would only fail later.
        struct stat info;
        if (fstat(fileno(m_file), &info) == 0 && S_ISDIR(info.st_mode)) {
            std::fclose(m_file);
            m_file = nullptr;
            error = EISDIR;
        }
    }
    if (!m_file)
        throw IOException(lang::Format("Failed to open {0} with errno {1}", shortenPathForMessage(m_path), error));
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
    if (got < size_t(count) && std::ferror(m_file)) {
        std::clearerr(m_file);
        throw IOException(lang::Format("Failed to read {0} bytes from {1}", count, m_path));
    }
    return int(got);
}

int FileInputStream::skip(int count)
{
    if (count <= 0)
        return 0;
    if (std::fseek(m_file, count, SEEK_CUR) != 0)
        throw IOException(lang::Format("Failed to skip {0} bytes from {1}", count, m_path));
    return count;
}

bool FileInputStream::seek(int offset, SeekMode mode) { return std::fseek(m_file, offset, int(mode)) == 0; }

int FileInputStream::available() const
{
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
