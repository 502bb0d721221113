#include "io/ReadAll.h"

#include "io/IOException.h"
#include "io/InputStream.h"

#include <algorithm>
#include <climits>
#include <string>

namespace io
{

namespace
{

[[noreturn]] void tooLarge(const InputStream& in, size_t maxBytes)
{
    throw IOException(lang::Format("{0} holds more than {1} bytes", in.toString(), std::to_string(maxBytes)));
}

} // namespace

std::vector<unsigned char> readAll(InputStream& in, size_t maxBytes)
{
    // available() only sizes the first buffer: a read may deliver less than
    // asked before the end, and a stream may not know its size at all.
    const int hint = in.available();
    if (hint > 0 && size_t(hint) > maxBytes)
        tooLarge(in, maxBytes);
    // One byte more than the limit shows a stream that goes on beyond it.
    const size_t cap = maxBytes == SIZE_MAX ? SIZE_MAX : maxBytes + 1;
    std::vector<unsigned char> bytes(std::min(size_t(hint > 0 ? hint : 0), cap), 0);
    size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(std::min(std::max<size_t>(bytes.size() * 2, 4096), cap), 0);
        const size_t room = std::min<size_t>(bytes.size() - used, size_t(INT_MAX));
        if (room == 0)
            break;
        const int got = in.read(bytes.data() + used, int(room));
        if (got <= 0)
            break;
        used += size_t(got);
    }
    if (used > maxBytes)
        tooLarge(in, maxBytes);
    bytes.resize(used);
    return bytes;
}

} // namespace io
