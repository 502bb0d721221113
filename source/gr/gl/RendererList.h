#pragma once

#include "gr/Context.h"

#include <functional>
#include <string>
#include <vector>

namespace gr
{
namespace gl
{

// One renderer the start-up may try: its platform type and the factory that makes it
// (gl2::GL_createContext for PLATFORM_GL, gl1::GL_createContext for PLATFORM_GL1).
struct RendererFactory
{
    Context::PlatformType type;
    std::function<Context*(int width, int height, Context::OrientationType orientation,
        const std::function<void()>& present)>
        create;
};

// Tries the renderers of the list in order (an empty list means PLATFORM_GL, then
// PLATFORM_GL1) and returns the first context made (count 0). A type without a factory
// fails with "Not supported". Each failure adds "{0} renderer not supported!
// Reason:\n{1}\n\n" (the renderer's description and the message) to a report, which
// is stored in *failures when given; when every renderer fails, GraphicsException is
// thrown with the whole report.
Context* createContextFromList(const std::vector<Context::PlatformType>& renderers,
    const std::vector<RendererFactory>& factories, int width, int height, Context::OrientationType orientation,
    const std::function<void()>& present, std::string* failures = nullptr);

} // namespace gl
} // namespace gr
