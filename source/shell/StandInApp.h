#pragma once

#include "framework/App.h"

namespace shell
{

// A small application that runs in the shell until the game host takes its
// place: it clears the window, marks the pointer and the touches, and quits
// on Escape.
class StandInApp : public framework::App
{
public:
    explicit StandInApp(framework::OSInterface* os) : framework::App(os) {}

    void update(float dt, gr::Context* context, int flags) override;
    void keyDown(KeyType key) override;
    void mouseMove(int x, int y) override;

    static void configure(Configuration& config, framework::OSInterface& os);
    static framework::App* init(framework::OSInterface* os, gr::Context* context);

private:
    int m_x = -100;
    int m_y = -100;
    float m_time = 0.f;
};

} // namespace shell
