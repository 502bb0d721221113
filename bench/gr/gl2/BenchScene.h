#pragma once

#include "gr/Image.h"
#include "gr/gl2/GL_Context.h"
#include "lang/Ptr.h"
#include "platform/GLWindow.h"

#include <memory>
#include <vector>

namespace gl2bench
{

const int SPRITES = 10000;

struct Sprite
{
    float x, y;
    int cell;
};

// One 1024 x 768 window, context and sprite sheet for every benchmark of the run: the
// context is one per process.
struct Scene
{
    std::unique_ptr<platform::GLWindow> window;
    lang::Ptr<gr::gl2::GL_Context> context;
    lang::Ptr<gr::Image> sheet;
    std::vector<Sprite> sprites;

    Scene();
    // Queues the SPRITES sprites.
    void queue();
};

Scene& scene();

} // namespace gl2bench
