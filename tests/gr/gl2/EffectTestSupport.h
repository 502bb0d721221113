#pragma once

#include "GLTestSupport.h"

#include "gr/Image.h"
#include "gr/gl2/GL_Context.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <string>
#include <vector>

// Fixtures for the effects, images, vertex buffers and 2D drawing of the shader-based
// context: the bundle root at the source tree, so that the context's shader folder is
// the engine's own data/shaders/gl, or at a fresh temporary folder for effect files
// written by a test.
namespace gl2test
{

class EffectTest : public GLTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A temporary bundle root for effect files of the test's own; restored at the end.
    void useTemporaryBundle();
    // Writes a file under the temporary bundle root.
    void write(const std::string& name, const std::string& content);

    // The frame as 0xAARRGGBB words, top row first (through capture).
    std::vector<uint32_t> capture();
    uint32_t pixel(const std::vector<uint32_t>& frame, int x, int y) const { return frame[size_t(y) * width() + x]; }
    int width() const { return context->width(); }
    int height() const { return context->height(); }

    // A w x h A8R8G8B8 (or R8G8B8 when opaque) image filled with the 0xAARRGGBB texels,
    // top row first.
    lang::Ptr<gr::Image> makeImage(int w, int h, const std::vector<uint32_t>& texels, bool opaque = false);

    std::string m_temporaryRoot;

private:
    std::string m_savedBundle;
};

// Channels of two 0xAARRGGBB colours differ by at most tolerance (alpha ignored).
bool closeColour(uint32_t a, uint32_t b, int tolerance);
std::string hex(uint32_t colour);

} // namespace gl2test
