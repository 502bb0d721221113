#pragma once

#include <cstddef>
#include <vector>

namespace io
{

class InputStream;

// The whole of in, for the readers that take a content file in one piece
// (scripts, levels, saves, shader sources, resource containers). Reads until
// the end, whatever available() said and however little one read delivers.
// A stream that holds more than maxBytes throws io::IOException "{0} holds
// more than {1} bytes" ({0} = in.toString()): at once, having read nothing,
// when available() says so already (a regular file), otherwise after
// maxBytes + 1 bytes. Each reader passes the limit of its own kind of file.
std::vector<unsigned char> readAll(InputStream& in, size_t maxBytes);

} // namespace io
