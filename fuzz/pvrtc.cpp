// The PVRTC decoder, 2-bit and 4-bit, at any size from 1 x 1 to 128 x 128: sizes it
// refuses must read nothing; the others are fed exactly the words they need.

#include "FuzzSupport.h"

#include "gr/PVRTCDecoder.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const int mode = in.byte() & 1;
    const int width = int(in.byte() % 128) + 1;
    const int height = int(in.byte() % 128) + 1;
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    if (!gr::isPVRTCSizeDecodable(mode, width, height)) {
        if (gr::decompressPVRTC(nullptr, mode, width, height, rgba.data()) != 0)
            __builtin_trap();
        return 0;
    }
    // Words of 4 x 4 (4-bit) or 8 x 4 (2-bit) pixels over the padded size.
    const int wordWidth = mode == 1 ? 8 : 4;
    const int paddedWidth = std::max(width, mode == 1 ? 16 : 8);
    const int paddedHeight = std::max(height, 8);
    const size_t words = size_t((paddedWidth + wordWidth - 1) / wordWidth) * ((paddedHeight + 3) / 4);
    std::vector<unsigned char> bytes(words * 8);
    for (size_t i = 0; i < bytes.size() && i < in.size(); ++i)
        bytes[i] = in.data()[i];
    const int used = gr::decompressPVRTC(bytes.data(), mode, width, height, rgba.data());
    if (used < 0 || size_t(used) > bytes.size())
        __builtin_trap();
    return 0;
}
