/*
 * Joins, folds and splits paths inside one fixed array. The parsing constructors go through
 * parseOrThrow() to parse(), which has take() hand out m_storage front to back: the shared empty
 * string, the whole path, then the parts present. The public pointers aim into that array, so
 * copies rebase them. fits() uses parse() without the throw, and parent() parses shortened text
 * anew.
 */
#include "io/PathName.h"
#include "io/IOException.h"

#include <cstring>
#include <string>

namespace io
{

namespace
{

bool isSlash(char c) { return c == '/' || c == '\\'; }

} // namespace

PathName::PathName() : m_used(0) { parseOrThrow("", nullptr); }

PathName::PathName(const char* path) : m_used(0) { parseOrThrow(path ? path : "", nullptr); }

PathName::PathName(const std::string& path) : m_used(0) { parseOrThrow(path.c_str(), nullptr); }

PathName::PathName(const char* base, const char* relative) : m_used(0)
{
    // An empty relative path still joins: "a" with "" gives "a/", while the null of the one-path
    // constructors gives "a".
    parseOrThrow(base ? base : "", relative ? relative : "");
}

PathName::PathName(const std::string& base, const std::string& relative) : m_used(0)
{
    parseOrThrow(base.c_str(), relative.c_str());
}

PathName::PathName(const PathName& base, const PathName& relative) : m_used(0)
{
    parseOrThrow(base.path, relative.path);
}

bool PathName::fits(const std::string& path)
{
    // The pointers are unset until parse() has run; only its result is used here.
    PathName parsed{Unparsed()};
    return parsed.parse(path.c_str(), nullptr);
}

bool PathName::fits(const std::string& base, const std::string& relative)
{
    PathName parsed{Unparsed()};
    return parsed.parse(base.c_str(), relative.c_str());
}

void PathName::parseOrThrow(const char* base, const char* relative)
{
    if (!parse(base, relative)) {
        // m_wanted is the total at the first part that did not fit.
        throw IOException(lang::Format("Path name buffer overflow, {0} bytes. Initial path name was \"{1}\".",
                                       std::to_string(m_wanted), path));
    }
}

PathName::PathName(const PathName& other) : m_used(other.m_used)
{
    std::memcpy(m_storage, other.m_storage, size_t(m_used));
    path = relocate(other.path, other);
    drive = relocate(other.drive, other);
    folder = relocate(other.folder, other);
    basename = relocate(other.basename, other);
    extension = relocate(other.extension, other);
}

PathName& PathName::operator=(const PathName& other)
{
    // memcpy does not allow a source that overlaps its destination.
    if (this != &other) {
        m_used = other.m_used;
        std::memcpy(m_storage, other.m_storage, size_t(m_used));
        path = relocate(other.path, other);
        drive = relocate(other.drive, other);
        folder = relocate(other.folder, other);
        basename = relocate(other.basename, other);
        extension = relocate(other.extension, other);
    }
    return *this;
}

// Keeps a part's offset within the storage; absent parts point at offset 0, so this holds for them
// too.
const char* PathName::relocate(const char* part, const PathName& from) const
{
    return m_storage + (part - from.m_storage);
}

// The bytes come zeroed, so copying one fewer than asked leaves a terminated string. A failed
// request leaves m_used unchanged.
char* PathName::take(size_t bytes)
{
    if (size_t(m_used) + bytes > size_t(CAPACITY)) {
        m_wanted = size_t(m_used) + bytes;
        return nullptr;
    }
    char* p = m_storage + m_used;
    std::memset(p, 0, bytes);
    m_used += int(bytes);
    return p;
}

bool PathName::parse(const char* base, const char* relative)
{
    const size_t baseLength = std::strlen(base);
    // One leading slash gives way to the join: "a" and "/b" make "a/b". With an empty base it
    // stays.
    if (baseLength > 0 && relative && isSlash(relative[0]))
        ++relative;

    m_used = 0;
    const char* empty = take(1);
    if (!empty)
        return false;
    // Set before a later step can fail: parseOrThrow() reads path for its message.
    path = drive = folder = basename = extension = empty;

    const size_t relativeLength = relative ? std::strlen(relative) : 0;
    // One byte extra for the joining "/", one for the terminator.
    char* whole = take(baseLength + relativeLength + 2);
    if (!whole)
        return false;
    std::memcpy(whole, base, baseLength);
    if (relative) {
        size_t at = baseLength;
        if (baseLength > 0 && !isSlash(base[baseLength - 1]))
            whole[at++] = '/';
        std::memcpy(whole + at, relative, relativeLength);
    }
    // fold() and the splits below look for "/" only.
    for (char* p = whole; *p; ++p)
        if (*p == '\\')
            *p = '/';
    fold(whole);
    path = whole;

    // "C:/a/b.txt" takes 1 byte for the empty string, 12 for the whole, then 3, 4, 2 and 5 for
    // "C:", "/a/", "b" and ".txt": 27 in all.
    const char* rest = whole;
    if (const char* colon = std::strchr(rest, ':')) {
        const int n = int(colon - rest) + 1;
        char* d = take(n + 1);
        if (!d)
            return false;
        std::memcpy(d, rest, size_t(n));
        drive = d;
        rest = colon + 1;
    }
    if (const char* slash = std::strrchr(rest, '/')) {
        const int n = int(slash - rest) + 1;
        char* f = take(n + 1);
        if (!f)
            return false;
        std::memcpy(f, rest, size_t(n));
        folder = f;
        rest = slash + 1;
    }
    // ".rc" has an empty basename and the extension ".rc"; "a.tar.gz" splits into "a.tar" and
    // ".gz".
    if (const char* dot = std::strrchr(rest, '.')) {
        const int n = int(dot - rest);
        char* b = take(n + 1);
        if (!b)
            return false;
        std::memcpy(b, rest, size_t(n));
        basename = b;
        const int e = int(std::strlen(dot));
        char* x = take(e + 1);
        if (!x)
            return false;
        std::memcpy(x, dot, size_t(e));
        extension = x;
    } else if (*rest) {
        const int n = int(std::strlen(rest));
        char* b = take(n + 1);
        if (!b)
            return false;
        std::memcpy(b, rest, size_t(n));
        basename = b;
    }
    return true;
}

// Scans left to right; the text before c is already folded. In "a/b/../c", c = 4 finds "b" at 2,
// erases bytes 2 to 6 and resumes at 2 in "a/c".
void PathName::fold(char* p)
{
    size_t length = std::strlen(p);
    auto erase = [&](size_t from, size_t to) { // [from, to)
        // The + 1 moves the terminator too.
        std::memmove(p + from, p + to, length - to + 1);
        length -= to - from;
    };
    size_t c = 0;
    while (c + 1 < length) {
        const bool componentStart = c == 0 || p[c - 1] == '/';
        if (componentStart && p[c] == '.' && p[c + 1] == '/') {
            // The slashes after it go too: ".//a" is "./a", never "/a".
            size_t end = c + 2;
            while (end < length && p[end] == '/')
                ++end;
            erase(c, end);
            continue;
        }
        if (componentStart && p[c] == '.' && p[c + 1] == '.' && c + 2 < length && p[c + 2] == '/') {
            // The component before this one ends at c - 1 (a "/").
            if (c == 0)
                break;
            size_t start = c - 1;
            while (start > 0 && p[start - 1] != '/')
                --start;
            const size_t previousLength = c - 1 - start;
            // Nothing to cancel: the root "/" itself, or a drive such as "C:".
            const bool isRoot = start == 0 && previousLength == 0;
            const bool isDrive = std::memchr(p + start, ':', previousLength) != nullptr;
            if (isRoot || isDrive)
                break;
            erase(start, c + 3);
            // Another "../" may now stand here, as in "a/b/../../c".
            c = start;
            continue;
        }
        ++c;
    }
}

PathName PathName::parent() const
{
    char copy[CAPACITY];
    size_t length = std::strlen(path);
    if (length >= sizeof copy)
        length = sizeof copy - 1;
    std::memcpy(copy, path, length);
    copy[length] = 0;
    // Without this cut "a/b/" would give "a/b" instead of "a".
    if (length > 0 && copy[length - 1] == '/')
        copy[--length] = 0;
    char* slash = std::strrchr(copy, '/');
    if (slash)
        *slash = 0;
    else
        copy[0] = 0;
    return PathName(static_cast<const char*>(copy));
}

std::string PathName::filename() const { return std::string(basename) + extension; }

} // namespace io
