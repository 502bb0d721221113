// The ETC1 decoders at any size from 1 x 1 to 64 x 64: both the byte decoder and
// the block decoder, fed exactly the blocks the size needs.

#include "FuzzSupport.h"

#include "gr/ETCDecoder.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const int width = int(in.byte() % 64) + 1;
    const int height = int(in.byte() % 64) + 1;
    const size_t blocks = size_t((width + 3) / 4) * ((height + 3) / 4);
    std::vector<unsigned char> bytes(blocks * 8);
    for (size_t i = 0; i < bytes.size() && i < in.size(); ++i)
        bytes[i] = in.data()[i];
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    const unsigned w = unsigned(width), h = unsigned(height);
    const int mode = 0;
    const int used = gr::decompressETC(bytes.data(), w, h, rgba.data(), mode);
    if (used < 0 || size_t(used) > bytes.size())
        __builtin_trap();
    std::vector<unsigned> words(size_t(width) * height);
    const int usedWords = gr::ETCTextureDecompress(bytes.data(), width, height, words.data(), mode);
    if (usedWords < 0 || size_t(usedWords) > bytes.size())
        __builtin_trap();
    return 0;
}
