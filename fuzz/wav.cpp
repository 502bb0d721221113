// The RIFF/WAVE reader: the header, then reads of the PCM from several positions.

#include "FuzzSupport.h"

#include "audio/AudioReader.h"
#include "io/ByteArrayInputStream.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::expectThrowable([&] {
        lang::Ptr<io::InputStream> in(new io::ByteArrayInputStream(data, int(size)));
        audio::AudioReader reader(in, io::WAV);
        std::vector<unsigned char> buffer(4096);
        int position = 0;
        // Each read starts where the last one ended, until a read gives 0 or less.
        for (int n; (n = reader.readData(buffer.data(), position, int(buffer.size()))) > 0;) {
            if (n > int(buffer.size()))
                __builtin_trap();
            position += n;
        }
        reader.readData(buffer.data(), 0, 7);
        // Both extra reads go back in the data: after 1000 bytes this one starts at 501. After
        // none it starts at 1, beyond everything delivered.
        reader.readData(buffer.data(), position / 2 + 1, 100);
    });
    return 0;
}
