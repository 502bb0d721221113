// The "ZQ4T" chunk container: the header with either size check, then a walk over
// every chunk and its nested chunks, reading versions and record counts as the
// chunk readers do.

#include "FuzzSupport.h"

#include "game/ContainerReader.h"
#include "io/IOException.h"

using game::ContainerReader;

namespace
{

// Walks the chunks left, descending into a chunk whose version is odd.
void walk(ContainerReader& reader, int depth)
{
    int32_t tag = 0, length = 0;
    while (reader.nextChunk(tag, length)) {
        const int before = reader.remaining();
        if (length >= 4 && depth < 4) {
            const int version = reader.data().readShort();
            // Records of 1 to 8 bytes, read until the count or the data end.
            const int records = ContainerReader::records(reader.data().readShort());
            for (int i = 0; i < records; ++i)
                for (int b = 0; b <= (tag & 7); ++b)
                    reader.data().readByte();
            if (version & 1) {
                walk(reader, depth + 1);
                return;
            }
        }
        const int left = length - (before - reader.remaining());
        if (left > 0)
            reader.skip(left);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const unsigned mode = in.byte();
    const auto check = mode & 1 ? ContainerReader::SIZE_SIGNED : ContainerReader::SIZE_UNSIGNED;
    fuzz::expectThrowable([&] {
        ContainerReader reader(in.data(), int(in.size()), "fuzz.dat");
        if (reader.readHeader(check))
            walk(reader, 0);
    });
    fuzz::expectThrowable([&] {
        ContainerReader reader(in.data(), int(in.size()), "fuzz.dat");
        reader.requireHeader(check);
        int version = 0;
        while (reader.findChunk(ContainerReader::tag("SPRT"), 1, 2, &version)) {
            if (version != 1 && version != 2)
                __builtin_trap();
            reader.data().readUTF();
        }
    });
    return 0;
}
