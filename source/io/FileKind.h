#pragma once

#include <sys/types.h>

namespace io
{

// What a file's mode (from stat) says it is, for messages: "a file", "a
// folder", "a link", "a named pipe", "a device", "a socket" or "a special
// file".
const char* fileKind(mode_t mode);

} // namespace io
