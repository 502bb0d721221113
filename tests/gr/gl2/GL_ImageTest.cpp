/*
 * Checks GL images from their size rules to their pixels. The padding rules are tested as plain
 * functions; the other tests create images through the fixture's context, lock them and read the
 * texels back as bytes. The last test puts a small PNG into a temporary bundle and compares
 * loading it directly with loading it after a prefetch. Reading keeps to one order: lock, getData,
 * use the pointer, unlock.
 */
#include "EffectTestSupport.h"

#include "gr/gl2/GL_Image.h"
#include "gr/gl2/GL_Texture.h"
#include "img/ImagePrefetch.h"
#include "img/ImageWriter.h"
#include "io/ByteArrayOutputStream.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

using gr::gl::GL_ImageBase;

namespace
{

class GL_ImageTest : public gl2test::EffectTest
{
};

} // namespace

TEST(GL_ImageSize, PowerOfTwoPadding)
{
    // For "Mesa" the flag decides, and true means no padding. The exact string "ATI Technologies
    // Inc." asks for padding even with the flag true, while the shortened name and a null vendor
    // do not.
    EXPECT_FALSE(GL_ImageBase::powerOfTwoTextures("Mesa", true));
    EXPECT_TRUE(GL_ImageBase::powerOfTwoTextures("Mesa", false));
    EXPECT_TRUE(GL_ImageBase::powerOfTwoTextures("ATI Technologies Inc.", true));
    EXPECT_FALSE(GL_ImageBase::powerOfTwoTextures("ATI Technologies", true));
    EXPECT_FALSE(GL_ImageBase::powerOfTwoTextures(nullptr, true));
    struct Case
    {
        int size, padded;
    };
    // A size that is a power of two already stays as it is and others go up, as 65 to 128; zero
    // and negative sizes give 0.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {60, 64}, {64, 64}, {65, 128}, {100, 128}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GL_ImageBase::nextPowerOfTwo(c.size), c.padded) << c.size;
}

TEST_F(GL_ImageTest, ImagesHaveTheirSizeAndAreCounted)
{
    lang::Ptr<gr::Image> image = context->createImage(100, 60, 0, gr::SurfaceFormat::A8R8G8B8, gr::Context::USAGE_STATIC);
    EXPECT_EQ(image->width(), 100);
    EXPECT_EQ(image->height(), 60);
    ASSERT_NE(image->getTexture(), nullptr);
    // Mesa takes textures of any size.
    EXPECT_EQ(image->getTexture()->width(), 100);
    EXPECT_EQ(image->getTexture()->height(), 60);
    // A8R8G8B8 is created as A8B8G8R8, counted at the image's own size.
    EXPECT_EQ(image->format().type(), gr::SurfaceFormat::A8B8G8R8);
    // Counts of exactly 1 need a context in which no other image or texture has been counted; the
    // bytes come to 24000.
    EXPECT_EQ(context->statistics.images, 1);
    EXPECT_EQ(context->statistics.imageBytes, 100 * 60 * 4);
    EXPECT_EQ(context->statistics.textures, 1);
}

TEST_F(GL_ImageTest, ImageDataGoesThroughItsTexture)
{
    lang::Ptr<gr::Image> image = context->createImage(2, 2, 0, gr::SurfaceFormat::A8R8G8B8, gr::Context::USAGE_STATIC);
    const uint32_t texels[4] = {0xFF102030, 0x80405060, 0x00708090, 0xFFA0B0C0};
    // The source pitch is in bytes: 2 texels of 4 bytes make 8.
    image->blt(0, 0, texels, 8, 0, 2, 2, gr::SurfaceFormat::A8R8G8B8);
    image->lock(gr::ContextObject::LOCK_READ);
    void* data = nullptr;
    int pitch = 0;
    image->getData(&data, &pitch);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(pitch, 8);
    // Bytes 4 to 7 are the second texel of the first row, 0x80405060. Its four channels all
    // differ, so a swapped pair would show.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // A8B8G8R8 in memory: red, green, blue, alpha.
    EXPECT_EQ(bytes[4], 0x40);
    EXPECT_EQ(bytes[5], 0x50);
    EXPECT_EQ(bytes[6], 0x60);
    EXPECT_EQ(bytes[7], 0x80);
    image->unlock();
}

// A bundle picture decoded ahead (img::ImagePrefetch) becomes the same image
// as one decoded on the spot; a broken or missing one, asked for ahead, fails
// on the spot as it always did.
TEST_F(GL_ImageTest, APictureDecodedAheadIsTheOneDecodedOnTheSpot)
{
    useTemporaryBundle();
    const uint32_t texels[4] = {0xFF102030, 0x80405060, 0x00708090, 0xFFA0B0C0};
    io::ByteArrayOutputStream png;
    img::ImageWriter::writePNG(png, texels, 2, 2, gr::SurfaceFormat::A8R8G8B8);
    write("a.png", std::string(png.data().begin(), png.data().end()));
    write("bad.png", "corrupt");
    // Copies 8 bytes from each of the two rows, stepping by pitch, so that row padding stays out
    // of the comparison. The copy is finished before unlock ends the access.
    const auto pixels = [this](const std::string& path) {
        lang::Ptr<gr::Image> image = context->createImagefromBundle(path);
        image->lock(gr::ContextObject::LOCK_READ);
        void* data = nullptr;
        int pitch = 0;
        image->getData(&data, &pitch);
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        std::vector<unsigned char> out;
        for (int y = 0; y < 2; ++y)
            out.insert(out.end(), bytes + y * pitch, bytes + y * pitch + 8);
        image->unlock();
        return out;
    };
    // Joins the exception's dynamic type and its message, so a failure after prefetching has to
    // match in both.
    const auto failure = [this](const std::string& path) {
        try {
            context->createImagefromBundle(path);
        } catch (const lang::Exception& e) {
            return std::string(typeid(e).name()) + ": " + e.getMessage().format();
        }
        return std::string("none");
    };
    // The reference results are taken before the prefetch starts, so they come from decoding on
    // the spot.
    const std::vector<unsigned char> onTheSpot = pixels("a.png");
    const std::string bad = failure("bad.png");
    const std::string missing = failure("missing.png");
    EXPECT_NE("none", bad);
    EXPECT_NE("none", missing);

    // The pictures are asked for in another order than they are listed here, so the result must
    // not depend on the order.
    img::ImagePrefetch::start({"bad.png", "a.png", "missing.png"});
    EXPECT_EQ(onTheSpot, pixels("a.png"));
    EXPECT_EQ(bad, failure("bad.png"));
    EXPECT_EQ(missing, failure("missing.png"));
    img::ImagePrefetch::finish();
    EXPECT_EQ(onTheSpot, pixels("a.png"));
}
