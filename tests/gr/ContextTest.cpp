/*
 * Checks the device-independent part of gr::Context through FakeContext, which records what is
 * asked of it in plain fields. The tests cover the statistics block, reference counting between
 * context and batcher, the name tables, point rotation, the RenderScene guard and the 2D render
 * state. The ImageShortcuts tests also need real files, so their fixture redirects the
 * process-wide bundle and application-data roots to a temporary folder and restores them
 * afterwards.
 */
#include "FakeContext.h"

#include "gr/Context.h"
#include "gr/GraphicsException.h"
#include "gr/RenderBatcher.h"
#include "gr/RenderState2D.h"
#include "io/IOException.h"
#include "io/detail.h"
#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using grtest::FakeContext;
using gr::Context;

namespace
{

// Lets the tests walk the statistics as an array that starts at the first field. This holds only
// while the struct is nothing but consecutive 32-bit integers, which the static_assert in the test
// below pins.
int32_t* counters(Context::Statistics& s)
{
    return &s.reserved0;
}

} // namespace

TEST(ContextStatistics, ElevenCountersInOrderStartAtZeroAndReset)
{
    static_assert(sizeof(Context::Statistics) == 11 * sizeof(int32_t), "eleven 32-bit counters");
    // These offsets fix the position of four named counters: third, fifth, eighth and last. With
    // four-byte counters, images starts at byte 40 of 44.
    EXPECT_EQ(offsetof(Context::Statistics, vertices), 2 * sizeof(int32_t));
    EXPECT_EQ(offsetof(Context::Statistics, drawCalls), 4 * sizeof(int32_t));
    EXPECT_EQ(offsetof(Context::Statistics, textureBytes), 7 * sizeof(int32_t));
    EXPECT_EQ(offsetof(Context::Statistics, images), 10 * sizeof(int32_t));

    FakeContext context;
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(counters(context.statistics)[i], 0) << "counter " << i;

    // What a back end adds for one indexed draw of 30 indices over vertices 0 to 12.
    context.statistics.vertices += 12 - 0;
    // Thirty indices of a triangle list make ten triangles, so the three counters now hold 12, 10
    // and 1.
    context.statistics.triangles += 30 / 3;
    context.statistics.drawCalls += 1;
    // Adding 7 everywhere makes every counter non-zero before the reset (vertices reaches 19,
    // untouched ones 7), so a counter that reset() forgets shows up in the loop below.
    for (int i = 0; i < 11; ++i)
        counters(context.statistics)[i] += 7;
    context.statistics.reset();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(counters(context.statistics)[i], 0) << "counter " << i;
}

TEST(Context, ConstructionMakesABatcherPointingBackAndNoShadowing)
{
    FakeContext context;
    ASSERT_NE(context.renderBatcher(), nullptr);
    EXPECT_EQ(context.renderBatcher()->context(), &context);
    EXPECT_FALSE(context.isTextureShadowingEnabled());
    context.enableTextureShadowing(true);
    EXPECT_TRUE(context.isTextureShadowingEnabled());
    context.enableTextureShadowing(false);
    EXPECT_FALSE(context.isTextureShadowingEnabled());
    // The base's own operations do nothing and never throw.
    context.hibernateContext();
    context.resumeContext();
    context.saveCachedState("a");
    context.restoreCachedState("a");
    context.resetCachedState();
}

TEST(Context, ReleasingTheLastHandleDestroysContextAndBatcher)
{
    bool destroyed = false;
    lang::Ptr<FakeContext> context(new FakeContext);
    context->destroyed = &destroyed;
    // The second handle keeps the batcher alive past its context. The count of 2 is the context's
    // own reference plus this one.
    lang::Ptr<gr::RenderBatcher> batcher(context->renderBatcher());
    EXPECT_EQ(batcher->referenceCount(), 2);
    // Dropping the only handle destroys the context, which gives back its reference to the batcher
    // and leaves the test's as the last.
    context = nullptr;
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(batcher->referenceCount(), 1);
}

TEST(Context, AspectIsWidthOverHeightInFloat)
{
    FakeContext context;
    EXPECT_EQ(context.aspect(), 1.3333334f);
    // After the swap the ratio is 768 / 1024 = 0.75; an integer division would give 0 here.
    context.reset(768, 1024);
    EXPECT_EQ(context.aspect(), 0.75f);
}

TEST(Context, PlatformNamesAndDescriptions)
{
    struct Case
    {
        Context::PlatformType platform;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {Context::PLATFORM_GLES1, "gles1", "OpenGL ES 1.1"},
        {Context::PLATFORM_GLES2, "gles2", "OpenGL ES 2.0"},
        {Context::PLATFORM_GL1, "gl1", "OpenGL 1.4"},
        {Context::PLATFORM_GL, "gl", "OpenGL 2.0"},
        {Context::PLATFORM_DX11, "dx11", "DirectX 11"},
        {Context::PLATFORM_XNA, "xna", "XNA (interop)"},
    };
    FakeContext context;
    // The enumerators index PLATFORM_NAME and PLATFORM_DESC directly, so the enumeration and both
    // tables must keep the same order.
    for (const auto& c : cases) {
        EXPECT_STREQ(Context::getString(c.platform), c.name);
        EXPECT_STREQ(gr::PLATFORM_NAME[c.platform], c.name);
        EXPECT_STREQ(Context::getDescription(c.platform), c.description);
        EXPECT_STREQ(gr::PLATFORM_DESC[c.platform], c.description);
        context.platformType = c.platform;
        EXPECT_STREQ(context.platformString(), c.name);
    }
    // Values outside the table are answered without reading past it.
    EXPECT_STREQ(Context::getString(static_cast<Context::PlatformType>(6)), "unknown");
    // The six platforms take the values 0 to 5, so 6 is the first value past the end and -1 checks
    // the lower bound.
    EXPECT_STREQ(Context::getDescription(static_cast<Context::PlatformType>(-1)), "unknown");
}

TEST(Context, EnumerationValues)
{
    EXPECT_EQ(Context::ORIENTATION_0, 0);
    EXPECT_EQ(Context::ORIENTATION_270, 3);
    EXPECT_EQ(Context::USAGE_STATIC, 0x02);
    EXPECT_EQ(Context::USAGE_DYNAMIC, 0x04);
    EXPECT_EQ(Context::USAGE_RENDERTARGET, 0x08);
    EXPECT_EQ(Context::USAGE_RENDERTARGET_ALT, 0x10);
}

TEST(Context, TransformPointToScreenFollowsTheOrientation)
{
    struct Case
    {
        int orientation;
        int x, y;
    };
    // A point (10, 20) on a 1024 x 768 context.
    const Case cases[] = {
        {Context::ORIENTATION_0, 10, 20},
        {Context::ORIENTATION_90, 20, 758},
        {Context::ORIENTATION_180, 1014, 748},
        {Context::ORIENTATION_270, 1004, 10},
        {4, 10, 20},
        {-1, 10, 20},
    };
    FakeContext context;
    for (const auto& c : cases) {
        context.orientationType = static_cast<Context::OrientationType>(c.orientation);
        int x = 10, y = 20;
        // The point is changed in place. At 90 degrees (10, 20) becomes (20, 768 - 10) = (20,
        // 758), and at 270 degrees (1024 - 20, 10) = (1004, 10). The values 4 and -1 name no
        // orientation and leave the point as it was.
        context.transformPointToScreen(x, y);
        EXPECT_EQ(x, c.x) << "orientation " << c.orientation;
        EXPECT_EQ(y, c.y) << "orientation " << c.orientation;
    }
}

TEST(RenderScene, BracketsTheSceneAndKeepsTheContextAlive)
{
    bool destroyed = false;
    FakeContext* raw = new FakeContext;
    // The flag lives in the test, so it can still be read once the context is gone. The raw
    // pointer must not be used after the inner block, and for that reason scenesEnded is not
    // checked there.
    raw->destroyed = &destroyed;
    lang::Ptr<FakeContext> context(raw);
    {
        Context::RenderScene scene(raw);
        EXPECT_EQ(raw->scenesBegun, 1);
        EXPECT_EQ(raw->scenesEnded, 0);
        context = nullptr;
        EXPECT_FALSE(destroyed);
    }
    // The guard held the last reference: endScene ran, then the context went.
    EXPECT_TRUE(destroyed);
}

TEST(RenderScene, AFailingBeginSceneLetsGoAndPassesTheException)
{
    lang::Ptr<FakeContext> context(new FakeContext);
    context->failBeginScene = true;
    // A constructor that throws never gets its destructor run, so the reference taken on the
    // context has to be released during the throw itself. The count back at 1 shows that, and
    // endScene must not follow a begin that failed.
    EXPECT_THROW(Context::RenderScene scene(context), gr::GraphicsException);
    EXPECT_EQ(context->referenceCount(), 1);
    EXPECT_EQ(context->scenesEnded, 0);
}

TEST(RenderScene, AnUnheldContextIsLeftToItsOwner)
{
    FakeContext context;
    {
        Context::RenderScene scene(&context);
        // A context on the stack has a count of 0, and the guard leaves it there. Had it gone to 1
        // and back to 0, the release would try to delete an object that was never allocated with
        // new.
        EXPECT_EQ(context.referenceCount(), 0);
    }
    EXPECT_EQ(context.scenesBegun, 1);
    EXPECT_EQ(context.scenesEnded, 1);
}

TEST(RenderState2D, DefaultsAndFieldOrder)
{
    const gr::RenderState2D s;
    EXPECT_EQ(s.clipRect, gr::Rect(-32000, -32000, 32000, 32000));
    const float expected[] = {1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0};
    // Reads the fifteen floats from m00 to angle as one array, which needs them to stand without
    // gaps; the last offset check of this test confirms it with 14 floats between the two.
    const float* fields = &s.m00;
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
        EXPECT_EQ(fields[i], expected[i]) << "float field " << i;
    EXPECT_FALSE(s.rawPositions);
    EXPECT_EQ(s.projection, math::float4x4(1.f));
    EXPECT_TRUE(s.reserved2);
    EXPECT_EQ(s.reserved3, 1);
    EXPECT_EQ(s.reserved4, 5);

    // The fields stand in the order callers copy them in.
    const size_t offsets[] = {
        offsetof(gr::RenderState2D, clipRect),
        offsetof(gr::RenderState2D, m00),
        offsetof(gr::RenderState2D, m11),
        offsetof(gr::RenderState2D, tx),
        offsetof(gr::RenderState2D, sy),
        offsetof(gr::RenderState2D, py),
        offsetof(gr::RenderState2D, reserved1),
        offsetof(gr::RenderState2D, alpha),
        offsetof(gr::RenderState2D, saturation),
        offsetof(gr::RenderState2D, angle),
        offsetof(gr::RenderState2D, rawPositions),
        offsetof(gr::RenderState2D, projection),
        offsetof(gr::RenderState2D, reserved2),
        offsetof(gr::RenderState2D, reserved3),
        offsetof(gr::RenderState2D, reserved4),
    };
    // Strictly rising offsets catch two fields that were swapped, even where both have the same
    // type and default value.
    for (size_t i = 1; i < sizeof(offsets) / sizeof(offsets[0]); ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]) << "field " << i;
    EXPECT_EQ(offsetof(gr::RenderState2D, m00), sizeof(gr::Rect));
    EXPECT_EQ(offsetof(gr::RenderState2D, angle) - offsetof(gr::RenderState2D, m00), 14 * sizeof(float));
}

TEST(RenderState2D, IsEditedInPlaceAndReplacedWhole)
{
    FakeContext context;
    // This must be a copy. A reference would follow the two edits below, and setting it back would
    // restore nothing.
    gr::RenderState2D saved = context.getRenderState2D();
    context.getRenderState2D().alpha = 0.5f;
    context.getRenderState2D().clipRect = gr::Rect(1, 2, 3, 4);
    EXPECT_EQ(context.getRenderState2D().alpha, 0.5f);
    context.setRenderState2D(saved);
    EXPECT_EQ(context.getRenderState2D().alpha, 1.f);
    EXPECT_EQ(context.getRenderState2D().clipRect, gr::Rect(-32000, -32000, 32000, 32000));
}

namespace
{

std::string makeTempFolder()
{
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer. On failure
    // it returns null, which becomes an empty string for the caller to test.
    std::string pattern = ::testing::TempDir() + "tumble-gr-XXXXXX";
    char* made = mkdtemp(&pattern[0]);
    return made ? std::string(made) : std::string();
}

void writeFile(const std::string& path, const std::string& content)
{
    // The stream closes when the function returns, so the content is on disk before a test opens
    // the file.
    std::ofstream out(path, std::ios::binary);
    out << content;
}

} // namespace

// Bundle and application-data roots in a fresh folder, put back afterwards.
class ImageShortcuts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = makeTempFolder();
        ASSERT_FALSE(folder.empty());
        // The old roots have to be read before the setters below replace them, since TearDown puts
        // these copies back.
        savedBundle = io::detail::bundlePath();
        savedAppdata = io::detail::appdataPath();
        std::filesystem::create_directories(folder + "/bundle/images");
        std::filesystem::create_directories(folder + "/appdata");
        writeFile(folder + "/bundle/images/a.png", "bundle image");
        writeFile(folder + "/bundle/images/bad.png", "corrupt");
        writeFile(folder + "/appdata/shot.png", "appdata image");
        // Lies one level above the bundle root, where only a path with ".." can reach it.
        writeFile(folder + "/outside.png", "outside");
        io::detail::setBundlePath(folder + "/bundle");
        io::detail::setAppdataPath(folder + "/appdata");
    }
    void TearDown() override
    {
        io::detail::setBundlePath(savedBundle);
        io::detail::setAppdataPath(savedAppdata);
        // With an error code argument remove_all reports a failure there instead of throwing out
        // of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    std::string savedBundle;
    std::string savedAppdata;
};

TEST_F(ImageShortcuts, DecodeTheFileFromTheRightRootUnderItsPath)
{
    struct Case
    {
        bool bundle;
        const char* path;
        const char* content;
    };
    const Case cases[] = {
        {true, "images/a.png", "bundle image"},
        {true, "/images/a.png", "bundle image"},
        {false, "shot.png", "appdata image"},
    };
    for (const auto& c : cases) {
        FakeContext context;
        if (c.bundle)
            context.createImagefromBundle(c.path);
        else
            context.createImageFromAppData(c.path);
        // The name handed to the decoder is the caller's path unchanged: "/images/a.png" keeps its
        // slash although it opens the same file as "images/a.png".
        EXPECT_EQ(context.imageName, c.path);
        EXPECT_EQ(context.imageContent, c.content) << c.path;
    }
}

TEST_F(ImageShortcuts, StreamAndDecoderFailuresPassOn)
{
    FakeContext context;
    EXPECT_THROW(context.createImagefromBundle("images/missing.png"), io::IOException);
    // This file exists in the bundle but not in application data, so the throw shows that one root
    // does not fall back to the other.
    EXPECT_THROW(context.createImageFromAppData("images/a.png"), io::IOException);
    // The target does exist, so the exception comes from leaving the root and not from a missing
    // file.
    EXPECT_THROW(context.createImagefromBundle("../outside.png"), io::IOException);
    // An empty name means the decoder was not reached by the three failed opens.
    EXPECT_TRUE(context.imageName.empty());
    // Here the stream opens and the decoder is the one to fail, so the name has been recorded by
    // the time the exception arrives.
    EXPECT_THROW(context.createImagefromBundle("images/bad.png"), gr::GraphicsException);
    EXPECT_EQ(context.imageName, "images/bad.png");
}
