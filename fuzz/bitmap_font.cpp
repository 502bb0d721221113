// Bitmap fonts ("FONT" chunks, or the headerless layout) over an image of 256 x 256.

#include "GameFuzz.h"

#include "game/ContainerReader.h"
#include "game/BitmapFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::bundleRoot();
    static fuzz::SizedContext context;
    fuzz::expectThrowable([&] {
        game::ContainerReader reader(data, int(size), "font.dat");
        lang::Ptr<game::BitmapFont> font(new game::BitmapFont(&context, reader));
    });
    return 0;
}
