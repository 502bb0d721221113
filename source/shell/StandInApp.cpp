/*
 * Draws a simple picture each frame: a background whose green pulses with time, a white square at
 * the pointer and a larger one at each touch.
 */
#include "shell/StandInApp.h"

#include <cmath>

namespace shell
{

void StandInApp::update(float dt, gr::Context* context, int)
{
    m_time += dt;
    {
        gr::Context::RenderScene scene(context);
        // Stays within 10 to 70, so the shift by 8 below fills one colour byte only.
        const unsigned shade = unsigned(40 + 30 * std::sin(m_time));
        context->clear(0xFF000000u | (shade << 8) | 0x20u, true, false, false);
        // Nine pixels centred on the pointer: x 100 covers 96 to 104.
        context->fillRect2D(0xFFFFFFFFu, m_x - 4, m_y - 4, 9, 9);
        for (const framework::TouchEvent& touch : touches())
            context->fillRect2D(0xFFFF8000u, touch.x - 8, touch.y - 8, 17, 17);
    }
    context->present();
}

void StandInApp::keyDown(KeyType key)
{
    if (key == KEY_ESCAPE)
        quit(0);
}

void StandInApp::mouseMove(int x, int y)
{
    m_x = x;
    m_y = y;
}

void StandInApp::configure(Configuration& config, framework::OSInterface&)
{
    config.name = "Tumble";
    config.fullscreen = false;
}

framework::App* StandInApp::init(framework::OSInterface* os, gr::Context* context)
{
    // The shader-based renderer draws 2D through the effects of the bundle.
    context->setShaderPath("shaders/gl");
    return new StandInApp(os);
}

} // namespace shell
