#pragma once

// Where the level is seen from: the scene values that the objects, the theme,
// the particles and the scene drawing all read. Owned by the host; each
// concern keeps a reference.
struct Camera
{
    // Top-left corner of the window in world pixels.
    float topLeftX = 0.0f;
    float topLeftY = 0.0f;
    // Window pixels per world pixel, and the smallest scale the level allows.
    float worldScale = 1.0f;
    float minWorldScale = 1.0f;
    // World pixels per physics metre (the scripts' simulation scale).
    float physicsScale = 1.0f;
    // Seconds since the level was loaded; drives theme drift and wobble.
    float levelTime = 0.0f;
    // The accelerometer's filtered x (written by the device bridge), which
    // tilts the theme layers.
    float tilt = 0.0f;
    // The frame's clear colour, 0xAARRGGBB: the scripts' setBGColor or the
    // theme colour of the last background drawn.
    unsigned backgroundColour = 0xFFFFFFFFu;
};
