/*
 * Points the bundle root at the source tree, or at a temporary folder, for the length of a test,
 * and turns frames and texel words into each other's form. SetUp saves the old root before
 * replacing it, and TearDown puts it back and removes the folder. A test has to call
 * useTemporaryBundle before write, which builds its path from that folder.
 */
#include "EffectTestSupport.h"

#include "io/ByteArrayOutputStream.h"
#include "io/detail.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace gl2test
{

void EffectTest::SetUp()
{
    GLTest::SetUp();
    m_savedBundle = io::detail::bundlePath();
    io::detail::setBundlePath(std::string(TUMBLE_TEST_DATA) + "/../../..");
    context->setShaderPath("data/shaders/gl");
}

void EffectTest::TearDown()
{
    io::detail::setBundlePath(m_savedBundle);
    // Empty unless useTemporaryBundle ran, in which case there is a folder to delete.
    if (!m_temporaryRoot.empty())
        std::filesystem::remove_all(m_temporaryRoot);
    GLTest::TearDown();
}

void EffectTest::useTemporaryBundle()
{
    char pattern[] = "/tmp/tumble-gl2-fx-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_temporaryRoot = pattern;
    io::detail::setBundlePath(m_temporaryRoot);
}

void EffectTest::write(const std::string& name, const std::string& content)
{
    std::ofstream out(m_temporaryRoot + "/" + name, std::ios::binary);
    out << content;
}

std::vector<uint32_t> EffectTest::capture()
{
    io::ByteArrayOutputStream out;
    context->capture(out, io::RAW);
    const std::vector<unsigned char>& bytes = out.data();
    std::vector<uint32_t> frame(bytes.size() / 4);
    for (size_t i = 0; i < frame.size(); ++i) {
        const unsigned char* p = &bytes[i * 4];
        // RAW capture delivers red, green, blue, alpha: bytes 10 20 30 FF become 0xFF102030.
        frame[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return frame;
}

lang::Ptr<gr::Image> EffectTest::makeImage(int w, int h, const std::vector<uint32_t>& texels, bool opaque)
{
    lang::Ptr<gr::Image> image = context->createImage(w, h, 0,
        opaque ? gr::SurfaceFormat::R8G8B8 : gr::SurfaceFormat::A8R8G8B8, gr::Context::USAGE_STATIC);
    // The texels are passed as A8R8G8B8 even for an opaque image, whose own format has no alpha.
    image->blt(0, 0, texels.data(), w * 4, 0, w, h, gr::SurfaceFormat::A8R8G8B8);
    return image;
}

bool closeColour(uint32_t a, uint32_t b, int tolerance)
{
    // Shifts 0, 8 and 16 visit blue, green and red; stopping before 24 leaves alpha out.
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = int(a >> shift & 0xFF), cb = int(b >> shift & 0xFF);
        if (std::abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}

std::string hex(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", colour);
    return text;
}

} // namespace gl2test
