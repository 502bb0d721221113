#pragma once

#include "gr/gl1/GL_Context.h"
#include "lang/Ptr.h"
#include "platform/GLWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gr
{
class Primitive;
class Shader;
class Texture;
} // namespace gr

// The test program's one window and GL context for the fixed-function back end.
namespace gl1test
{

// Made current on first use and kept to exit, so that Mesa's driver stays loaded for
// the sanitizer build's leak check.
platform::GLWindow& window();
lang::Ptr<gr::gl1::GL_Context> createContext();

// Runs this test again in a child with the environment assignments and
// TUMBLE_GL1_CHILD=role; the text the child printed after "CHILD-RESULT: ".
std::string runChild(const std::string& role, const std::string& environment);
const char* childRole();
void reportToParent(const std::string& result);

// The frame (the render target or the window) as 0xAARRGGBB, top row first.
std::vector<uint32_t> capture(gr::Context* context);
// Level 0 of the texture in its own format, through lock(LOCK_READ) and getData.
std::vector<unsigned char> readBack(gr::Texture& texture);
// begin, one pass (drawing the primitive with the shader when one is given), end.
void runPass(gr::Shader* shader, gr::Primitive* primitive = nullptr);
// Red, green and blue of two 0xAARRGGBB colours each within `tolerance`.
::testing::AssertionResult nearColour(uint32_t expected, uint32_t actual, int tolerance = 2);

class GL1Test : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    lang::Ptr<gr::gl1::GL_Context> context;
};

} // namespace gl1test
