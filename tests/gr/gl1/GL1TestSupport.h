#pragma once

#include "gr/gl1/GL_Context.h"
#include "lang/Ptr.h"
#include "platform/GLWindow.h"

#include <gtest/gtest.h>

#include <string>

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

class GL1Test : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    lang::Ptr<gr::gl1::GL_Context> context;
};

} // namespace gl1test
