#pragma once

#include <string>

namespace io
{

// A fixed-capacity path value: joins a base and a relative path, turns
// backslashes into slashes, folds "./" and "../" components and splits the
// result into drive, folder, base name and extension, without heap memory.
//
// Folding works on whole components only ("x..y" and "b./" are names, not
// dots to fold). A "../" that has no component before it to cancel (at the
// start, right after the root "/" or right after a drive) stops the folding,
// and it stays with everything after it. A trailing "." or ".." stays.
//
// The parts are zero-terminated strings inside the object; absent parts are
// empty strings. Parsing throws io::IOException when the 500 bytes of storage
// do not hold the path and its parts.
class PathName
{
public:
    static const int CAPACITY = 500;

    PathName();
    PathName(const char* path);
    PathName(const std::string& path);
    PathName(const char* base, const char* relative);
    PathName(const std::string& base, const std::string& relative);
    PathName(const PathName& base, const PathName& relative);
    PathName(const PathName& other);
    PathName& operator=(const PathName& other);

    // Whether the storage holds the path (or the join of base and relative,
    // as the constructors join them) and its parts: what a constructor
    // would take without throwing, told without making the exception.
    static bool fits(const std::string& path);
    static bool fits(const std::string& base, const std::string& relative);

    // The containing folder: the path without its last component (and
    // without a trailing "/"); empty when there is no "/" left.
    PathName parent() const;
    // basename followed by extension.
    std::string filename() const;

    // The whole normalised path.
    const char* path;
    // Up to and including the first ":"; empty without one.
    const char* drive;
    // After the drive, up to and including the last "/".
    const char* folder;
    // The file name without its extension.
    const char* basename;
    // The file name from its last "." on, the "." included.
    const char* extension;

private:
    int m_used;
    // What the part that did not fit would have made m_used.
    size_t m_wanted = 0;
    char m_storage[CAPACITY];

    struct Unparsed
    {
    };
    explicit PathName(Unparsed) : m_used(0) {}
    void parseOrThrow(const char* base, const char* relative);
    // False when the storage does not hold the path and its parts.
    bool parse(const char* base, const char* relative);
    // Null when the storage does not hold bytes more (m_wanted tells).
    char* take(size_t bytes);
    const char* relocate(const char* part, const PathName& from) const;
    static void fold(char* path);
};

} // namespace io
