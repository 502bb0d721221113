/*
 * Turns the type bits of a mode into a phrase with its article, ready to stand inside a message,
 * with a general phrase for unmatched types.
 */
#include "io/FileKind.h"

#include <sys/stat.h>

namespace io
{

const char* fileKind(mode_t mode)
{
    if (S_ISREG(mode))
        return "a file";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a link";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

} // namespace io
