/*
 * Paints flat colours through a GL context and checks that a capture gives the same pixels back,
 * whether it goes to a raw byte stream, an image file or an image object. Expected colours are
 * written as 0xAARRGGBB and pass through asRGBA, captured bytes pass through pixelAt, and the two
 * then compare as 32-bit words. Clearing through the 2D clip rectangle gives parts of a frame
 * different colours, which shows whether rows come out top first.
 */
#include "GLTestSupport.h"

#include "gr/Image.h"
#include "gr/Texture.h"
#include "gr/gl2/GL_Context.h"
#include "img/ImageReader.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileInputStream.h"
#include "io/IOException.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

using gl2test::GLTest;
using gr::Rect;

namespace
{

typedef std::vector<unsigned char> Bytes;

// The RGBA bytes of pixel (x, y) of a top-row-first A8B8G8R8 capture.
uint32_t pixelAt(const Bytes& image, int width, int x, int y)
{
    // The cast to size_t comes before the multiplication, so a large frame does not overflow int.
    // With width 16, pixel (15, 3) starts at byte (3 * 16 + 15) * 4 = 252. x and y must lie inside
    // the image, as nothing checks them here.
    const unsigned char* p = image.data() + (size_t(y) * width + x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// 0xAARRGGBB as the bytes red, green, blue, alpha read as one little-endian word.
uint32_t asRGBA(uint32_t argb)
{
    // Red and blue trade places while green and alpha stay: 0xFF336699 becomes 0xFF996633.
    return (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16 | (argb & 0xFF000000);
}

Bytes captureRaw(gr::Context& context)
{
    io::ByteArrayOutputStream out;
    context.capture(out, io::RAW);
    return out.data();
}

// Records what capture(Image*) uploads.
class RecordingImage : public gr::Image
{
public:
    Bytes pixels;
    int pitch = 0, width_ = 0, height_ = 0, mipLevel = -1, blts = 0;
    gr::SurfaceFormat format_;

    void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
    void draw(gr::Context*, float, float, float, float, const math::float2*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, const math::float4*, gr::Shader*) override {}
    // Replaces the size with the one the upload passed, so width() and height() report that
    // afterwards. The target position is ignored.
    void blt(int, int, const void* data, int p, int level, int w, int h, const gr::SurfaceFormat& f) override
    {
        ++blts;
        pitch = p;
        mipLevel = level;
        width_ = w;
        height_ = h;
        format_ = f;
        // Copies p * h bytes, which are whole source rows including what lies to the right of w.
        // The copy must therefore be indexed with the width the pitch stands for, not with width_.
        pixels.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size_t(p) * h);
    }
    void clear() override {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    gr::SurfaceFormat format() const override { return format_; }
    void getData(void**, int*) override {}
};

std::string tempDirectory()
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/gl2_tests.XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

} // namespace

TEST_F(GLTest, ClearThenCaptureGivesTheColourTopRowFirst)
{
    const int w = context->width();
    const int h = context->height();
    context->clear(0xFF336699, true, true, false);
    // The top half in another colour, through the 2D clip rectangle.
    context->getRenderState2D().clipRect = Rect(0, 0, w, h / 2);
    context->clear(0xFFFF0000, true, false, false);

    const Bytes image = captureRaw(*context);
    ASSERT_EQ(size_t(w) * h * 4, image.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 7) {
            // The same integer division as in the clip rectangle: for an odd height such as 5,
            // both put rows 0 and 1 in the upper part.
            const uint32_t wanted = asRGBA(y < h / 2 ? 0xFFFF0000 : 0xFF336699);
            ASSERT_EQ(wanted, pixelAt(image, w, x, y)) << x << "," << y;
        }
}

// The window's back buffer is undefined after a swap; the present function here makes
// that visible by scribbling green over it. The frame loop's order, a capture asked
// for, present, then capture, still captures the frame that was drawn; a frame no
// capture was asked for is not copied, so a capture after it reads the scribble.
TEST_F(GLTest, CaptureAfterPresentReadsThePresentedFrame)
{
    platform::GLWindow& window = gl2test::window();
    context = gl2test::createContext([&window] {
        window.present();
        const gr::gl2::GL_State& s = gr::gl2::GL_State::sm_current;
        // The scissor test also limits glClear, so it goes off to let the green reach the whole
        // buffer.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.f, 1.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        // These direct GL calls bypass the shadow in sm_current. Putting the clear colour and the
        // scissor test back to its values keeps GL and shadow in step for the drawing that
        // follows.
        glClearColor(s.clearColor[0], s.clearColor[1], s.clearColor[2], s.clearColor[3]);
        if (s.isEnabled(GL_SCISSOR_TEST))
            glEnable(GL_SCISSOR_TEST);
    });
    const int w = context->width();
    const int h = context->height();

    context->clear(0xFF204080, true, false, false);
    context->requestFrameCapture();
    context->present();
    Bytes image = captureRaw(*context);
    EXPECT_EQ(asRGBA(0xFF204080), pixelAt(image, w, 0, 0));
    EXPECT_EQ(asRGBA(0xFF204080), pixelAt(image, w, w - 1, h - 1));
    // A second capture of the same frame reads it again.
    image = captureRaw(*context);
    EXPECT_EQ(asRGBA(0xFF204080), pixelAt(image, w, w / 2, h / 2));

    // Once the next frame starts, captures read what is drawn now.
    context->beginScene();
    context->clear(0xFF102030, true, false, false);
    image = captureRaw(*context);
    EXPECT_EQ(asRGBA(0xFF102030), pixelAt(image, w, 3, 3));
    context->endScene();

    // Presented without a request: nothing kept, not even the copy of the frame before.
    context->beginScene();
    context->clear(0xFF405060, true, false, false);
    context->endScene();
    context->present();
    image = captureRaw(*context);
    EXPECT_EQ(asRGBA(0xFF00FF00), pixelAt(image, w, 1, 1));
    EXPECT_EQ(asRGBA(0xFF00FF00), pixelAt(image, w, w - 1, h - 1));

    // A request holds for the next present only.
    context->requestFrameCapture();
    context->clear(0xFF605040, true, false, false);
    context->present();
    EXPECT_EQ(asRGBA(0xFF605040), pixelAt(captureRaw(*context), w, 2, 2));
    context->beginScene();
    context->clear(0xFF304050, true, false, false);
    context->present();
    // Neither the frame just drawn nor the earlier 0xFF605040 may show up here, as the previous
    // present used up the request.
    EXPECT_EQ(asRGBA(0xFF00FF00), pixelAt(captureRaw(*context), w, 2, 2));
}

TEST_F(GLTest, CaptureWritesImageFiles)
{
    const int w = context->width();
    const int h = context->height();
    context->clear(0xFF336699, true, false, false);
    const std::string dir = tempDirectory();
    const std::string path = dir + "/shot.png";
    context->capture(path);

    img::ImageReader reader(new io::FileInputStream(path), io::PNG);
    ASSERT_EQ(w, reader.surfaceWidth());
    ASSERT_EQ(h, reader.surfaceHeight());
    Bytes decoded(size_t(w) * h * 4);
    reader.readSurface(decoded.data(), w * 4, w, h, gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat());
    // The mask drops the alpha byte, so this compares the three colour bytes, 0x996633.
    EXPECT_EQ(asRGBA(0xFF336699) & 0xFFFFFF, pixelAt(decoded, w, 5, 5) & 0xFFFFFF);

    EXPECT_THROW(context->capture(dir + "/shot.gif"), io::IOException);
    // rmdir removes only an empty directory, so the files go first, including a .gif that the
    // failed capture may have left.
    std::remove(path.c_str());
    std::remove((dir + "/shot.gif").c_str());
    rmdir(dir.c_str());
}

TEST_F(GLTest, CaptureReadsTheRenderTarget)
{
    lang::Ptr<gr::Texture> target(
        context->createTexture(16, 8, 0, gr::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDERTARGET));
    context->setRenderTarget(target);
    context->getRenderState2D().clipRect = Rect(0, 0, 16, 4);
    context->clear(0xFF0000FF, true, false, false);

    const Bytes image = captureRaw(*context);
    // 512 bytes: the size comes from the target, not from the window.
    ASSERT_EQ(size_t(16 * 8 * 4), image.size());
    EXPECT_EQ(asRGBA(0xFF0000FF), pixelAt(image, 16, 0, 0));
    EXPECT_EQ(asRGBA(0xFF0000FF), pixelAt(image, 16, 15, 3));
    // The rest is still the magenta, alpha 0, that a new target starts with.
    EXPECT_EQ(asRGBA(0x00FF00FF), pixelAt(image, 16, 0, 4));
    EXPECT_EQ(asRGBA(0x00FF00FF), pixelAt(image, 16, 15, 7));
    context->setRenderTarget(nullptr);
}

TEST_F(GLTest, CaptureIntoAnImageUploadsTheFrameAsA8B8G8R8)
{
    const int w = context->width();
    const int h = context->height();
    context->clear(0xFF112233, true, false, false);
    // Row 0 becomes 0xFFAABBCC and the rows below keep 0xFF112233, so an upload with the bottom
    // row first would fail the checks on rows 0 and 1.
    context->getRenderState2D().clipRect = Rect(0, 0, w, 1);
    context->clear(0xFFAABBCC, true, false, false);

    // A window-sized image, as made for a capture.
    RecordingImage image;
    image.width_ = w;
    image.height_ = h;
    EXPECT_EQ(&image, context->capture(&image));
    EXPECT_EQ(1, image.blts);
    EXPECT_EQ(w * 4, image.pitch);
    EXPECT_EQ(0, image.mipLevel);
    EXPECT_EQ(w, image.width());
    EXPECT_EQ(h, image.height());
    EXPECT_EQ(gr::SurfaceFormat::A8B8G8R8, image.format().type());
    EXPECT_EQ(asRGBA(0xFFAABBCC), pixelAt(image.pixels, w, 0, 0));
    EXPECT_EQ(asRGBA(0xFF112233), pixelAt(image.pixels, w, 0, 1));

    EXPECT_EQ(&image, context->capture(&image));
    EXPECT_EQ(2, image.blts);

    // A smaller image takes the frame's top-left part, rows a frame's width apart.
    RecordingImage small;
    small.width_ = 10;
    small.height_ = 3;
    EXPECT_EQ(&small, context->capture(&small));
    EXPECT_EQ(1, small.blts);
    EXPECT_EQ(w * 4, small.pitch);
    EXPECT_EQ(10, small.width());
    EXPECT_EQ(3, small.height());
    // Indexed with the frame's width: the recorded bytes are 3 rows of w pixels, and pixel (9, 2),
    // the last of the small image, starts at byte (2 * w + 9) * 4.
    EXPECT_EQ(asRGBA(0xFFAABBCC), pixelAt(small.pixels, w, 9, 0));
    EXPECT_EQ(asRGBA(0xFF112233), pixelAt(small.pixels, w, 9, 2));
}

TEST_F(GLTest, CaptureWithoutAnImageReturnsANewOne)
{
    const int w = context->width();
    const int h = context->height();
    context->clear(0xFF112233, true, false, false);
    context->getRenderState2D().clipRect = Rect(0, 0, w, 1);
    context->clear(0xFFAABBCC, true, false, false);
    context->statistics.reset();

    lang::Ptr<gr::Image> image(context->capture(nullptr));
    ASSERT_NE(nullptr, image.get());
    EXPECT_EQ(w, image->width());
    EXPECT_EQ(h, image->height());
    EXPECT_EQ(gr::SurfaceFormat::A8B8G8R8, image->format().type());
    EXPECT_EQ(1, context->statistics.images);

    // getData is called between lock and unlock, and the pixels are copied out before the unlock,
    // so the checks do not depend on the pointer staying valid.
    image->lock(gr::ContextObject::LOCK_READ);
    void* data = nullptr;
    int pitch = 0;
    image->getData(&data, &pitch);
    ASSERT_NE(nullptr, data);
    ASSERT_EQ(w * 4, pitch);
    const Bytes pixels(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size_t(pitch) * h);
    image->unlock();
    EXPECT_EQ(asRGBA(0xFFAABBCC), pixelAt(pixels, w, 0, 0));
    EXPECT_EQ(asRGBA(0xFFAABBCC), pixelAt(pixels, w, w - 1, 0));
    EXPECT_EQ(asRGBA(0xFF112233), pixelAt(pixels, w, 0, 1));
    EXPECT_EQ(asRGBA(0xFF112233), pixelAt(pixels, w, w - 1, h - 1));

    // Captured again into the image it gave.
    context->getRenderState2D().clipRect = Rect(0, 0, w, h);
    // Reaches the whole frame because the clip was widened first; with the one-row clip still set
    // it would touch row 0 alone.
    context->clear(0xFF445566, true, false, false);
    EXPECT_EQ(image.get(), context->capture(image));
    image->lock(gr::ContextObject::LOCK_READ);
    image->getData(&data, &pitch);
    EXPECT_EQ(asRGBA(0xFF445566), pixelAt(Bytes(static_cast<unsigned char*>(data),
                                              static_cast<unsigned char*>(data) + size_t(pitch) * h),
                                      w, 0, 0));
    image->unlock();
}

TEST_F(GLTest, OversizedCaptureFailsBeforeReading)
{
    const int w = context->width();
    const int h = context->height();
    // 32768 * 32768 * 4 is 2^32 bytes, which a 32-bit size would wrap to 0. The capture has to end
    // in bad_alloc with nothing written to the stream.
    context->reset(32768, 32768);
    io::ByteArrayOutputStream out;
    EXPECT_THROW(context->capture(out, io::RAW), std::bad_alloc);
    EXPECT_EQ(0, out.size());
    context->reset(w, h);
}
