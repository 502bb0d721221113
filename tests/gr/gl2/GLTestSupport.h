#pragma once

#include "gr/gl2/GL_Context.h"
#include "lang/Ptr.h"
#include "platform/GLWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The test program's one window and GL context, and checks of the state shadow
// against GL. Every test runs on the main thread with that context current; the state
// shadow is process-wide, so all contexts of the tests live on the one GL context.
namespace gl2test
{

// Created, and made current, on first use; kept until the program exits.
platform::GLWindow& window();

// A new context over the whole window; the present function swaps the window unless
// another one is given.
lang::Ptr<gr::gl2::GL_Context> createContext(gr::gl2::GL_Context::PresentFunction present = {});

// Sends every field of GL_State::sm_current to GL, after a test changed GL behind the
// shadow's back.
void forceGLToShadow();

// Every field the back end applies equals what glGet* reports.
void expectShadowMatchesGL();

// RGBA bytes of the current read frame buffer, bottom row first.
std::vector<unsigned char> readPixels(int x, int y, int width, int height);

// Runs this same test in a child process with the given environment assignments
// ("A=1 B=2") and TUMBLE_GL2_CHILD=role; returns the text the child printed after
// "CHILD-RESULT: " (up to the end of that line), or the whole output prefixed with
// "NO RESULT" when there is none.
std::string runChild(const std::string& role, const std::string& environment);
// The role this process runs as a child, or null in the parent.
const char* childRole();
// Printed by the child for the parent to read.
void reportToParent(const std::string& result);

// Drops GL errors left by earlier calls, and returns the first.
unsigned takeGLError();

// A window, a context, and at the end a GL error check and the shadow forced back onto
// GL so that the next test starts consistent.
class GLTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    lang::Ptr<gr::gl2::GL_Context> context;
};

} // namespace gl2test
