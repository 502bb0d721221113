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
    char m_storage[CAPACITY];

    void parse(const char* base, const char* relative);
    char* take(size_t bytes);
    const char* relocate(const char* part, const PathName& from) const;
    static void fold(char* path);
};

} // namespace io
