#pragma once

#include <string>

namespace io
{

// The two file areas: the bundle (read-only content shipped with the
// program) and the application-data folder (settings and saves). Both are
// "." until the platform layer sets them at launch, before any file is
// opened and before other threads start; they are read without a lock.
namespace detail
{

std::string bundlePath();
std::string appdataPath();
// Streams already open are not affected.
void setBundlePath(const std::string& path);
void setAppdataPath(const std::string& path);

// The path of name under root: one leading "/" of name is dropped and the two
// are joined and folded with io::PathName. Throws io::IOException
// "Refused to open {0} outside {1}" ({0} = name, {1} = root) when the folded
// name climbs above the root with "..", or when the joined path does not
// begin with the folded root. An empty root is no folder at all: every name
// is refused ("Refused to open {0}: there is no folder to open it in"). The
// platform layer leaves the application-data root empty when it cannot make
// the folder, so that nothing is read or written in another place instead.
std::string pathUnderRoot(const std::string& root, const std::string& name);

} // namespace detail

} // namespace io
