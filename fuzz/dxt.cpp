// The DXT1, DXT3 and DXT5 block decoders over an image of any size: the first
// bytes pick the format, the width and the height (1 to 64, odd ones included).

#include "FuzzSupport.h"

#include "gr/DXTDecoder.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    static const int formats[3] = {1, 3, 5};
    const int format = formats[in.byte() % 3];
    const int width = int(in.byte() % 64) + 1;
    const int height = int(in.byte() % 64) + 1;
    const int blockBytes = format == 1 ? 8 : 16;
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    const int pitch = blocksX * blockBytes;
    // The decoder reads whole blocks: give it exactly as many as the size needs.
    std::vector<unsigned char> blocks(size_t(pitch) * blocksY);
    for (size_t i = 0; i < blocks.size() && i < in.size(); ++i)
        blocks[i] = in.data()[i];
    unsigned sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            switch (format) {
            case 1: sum += gr::getPixelDXT1(x, y, blocks.data(), pitch); break;
            case 3: sum += gr::getPixelDXT3(x, y, blocks.data(), pitch); break;
            default: sum += gr::getPixelDXT5(x, y, blocks.data(), pitch); break;
            }
        }
    unsigned out[16];
    for (int b = 0; b < blocksX * blocksY; ++b) {
        const unsigned char* block = blocks.data() + size_t(b) * blockBytes;
        gr::getBlockDXT(format, block, out, 4);
        for (int row = 0; row < 4; ++row) {
            unsigned rowPixels[4];
            gr::getBlockRowDXT(format, block, row, rowPixels);
            for (int x = 0; x < 4; ++x)
                if (rowPixels[x] != out[row * 4 + x])
                    __builtin_trap(); // the row and block forms disagree
        }
    }
    return int(sum & 0);
}
