#include "io/detail.h"
#include "io/IOException.h"
#include "io/PathName.h"

#include <cstring>

namespace io
{
namespace detail
{

namespace
{

// Function-local statics: a stream opened during static initialisation
// elsewhere still sees the "." defaults.
struct Roots
{
    static std::string& bundle()
    {
        static std::string sm_bundlePath = ".";
        return sm_bundlePath;
    }
    static std::string& appdata()
    {
        static std::string sm_appdataPath = ".";
        return sm_appdataPath;
    }
};

// True when a component of the folded path is "..". Folding cancels every
// ".." that has a component before it, so one that is left climbs.
bool climbs(const char* path)
{
    for (const char* p = path; *p;) {
        const char* end = std::strchr(p, '/');
        const size_t length = end ? size_t(end - p) : std::strlen(p);
        if (length == 2 && p[0] == '.' && p[1] == '.')
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

} // namespace

std::string bundlePath() { return Roots::bundle(); }

std::string appdataPath() { return Roots::appdata(); }

void setBundlePath(const std::string& path) { Roots::bundle() = path; }

void setAppdataPath(const std::string& path) { Roots::appdata() = path; }

std::string pathUnderRoot(const std::string& root, const std::string& name)
{
    std::string relative = name;
    if (!relative.empty() && relative[0] == '/')
        relative.erase(0, 1);
    // The join drops a further leading slash or backslash; do the same here so
    // the check sees exactly the name that is joined.
    const std::string checked = !relative.empty() && (relative[0] == '/' || relative[0] == '\\')
                                    ? relative.substr(1)
                                    : relative;
    if (root.empty())
        throw IOException(lang::Format("Refused to open {0}: there is no folder to open it in", name));
    if (climbs(PathName(checked).path))
        throw IOException(lang::Format("Refused to open {0} outside {1}", name, root));
    // A name that is still absolute after the join (several leading slashes)
    // would replace a root that folds away, such as ".": the joined path must
    // begin with the folded root and its "/" (nothing, for the working
    // directory, where it must stay relative).
    const std::string joined = PathName(root, relative).path;
    const std::string folded = PathName(root, std::string()).path;
    // Where the root folds away the join cannot tell "./" + "/x" from "./x":
    // the name is looked at itself.
    if (folded.empty() && !checked.empty() && (checked[0] == '/' || checked[0] == '\\'))
        throw IOException(lang::Format("Refused to open {0} outside {1}", name, root));
    const auto under = [&] {
        return joined.compare(0, folded.size(), folded) == 0 &&
               (joined.size() == folded.size() || folded.back() == '/' || joined[folded.size()] == '/');
    };
    const bool inside = folded.empty() ? joined.empty() || joined[0] != '/' : under();
    if (!inside)
        throw IOException(lang::Format("Refused to open {0} outside {1}", name, root));
    return joined;
}

} // namespace detail
} // namespace io
