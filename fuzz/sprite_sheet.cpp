// Sprite sheets ("SPRT" chunks, or the headerless layout) over an image of 256 x 256.

#include "GameFuzz.h"

#include "game/ContainerReader.h"
#include "game/SpriteSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::bundleRoot();
    static fuzz::SizedContext context;
    fuzz::expectThrowable([&] {
        game::ContainerReader reader(data, int(size), "sheet.dat");
        lang::Ptr<game::SpriteSheet> sheet(new game::SpriteSheet(&context, reader));
    });
    return 0;
}
