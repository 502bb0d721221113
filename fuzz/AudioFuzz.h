#pragma once

#include "FuzzSupport.h"

#include "audio/AudioReader.h"
#include "io/ByteArrayInputStream.h"

#include <vector>

namespace fuzz
{

// Opens the file, reads the whole PCM front to back, then from the start and
// from the middle again, so the decoder also seeks back.
inline void readAudio(const uint8_t* data, size_t size, io::FileFormat format)
{
    expectThrowable([&] {
        lang::Ptr<io::InputStream> in(new io::ByteArrayInputStream(data, int(size)));
        audio::AudioReader reader(in, format);
        std::vector<unsigned char> buffer(4096);
        int position = 0;
        for (int n; (n = reader.readData(buffer.data(), position, int(buffer.size()))) > 0;) {
            if (n > int(buffer.size()))
                __builtin_trap();
            position += n;
        }
        reader.readData(buffer.data(), 0, 7);
        reader.readData(buffer.data(), position / 2 + 1, 100);
    });
}

} // namespace fuzz
