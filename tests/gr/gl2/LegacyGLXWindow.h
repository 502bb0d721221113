#pragma once

// A bare X window with a GL context made by glXCreateContext, without version
// attributes, so that a driver forced to an old version (MESA_GL_VERSION_OVERRIDE)
// still gives one. Current on the calling thread while the object lives. For the
// tests of the context's version check only; the engine's windows come from the
// platform piece.
class LegacyGLXWindow
{
public:
    LegacyGLXWindow();
    ~LegacyGLXWindow();

    LegacyGLXWindow(const LegacyGLXWindow&) = delete;
    LegacyGLXWindow& operator=(const LegacyGLXWindow&) = delete;

    // False when no display, visual or context was available.
    bool ok() const { return m_ok; }

private:
    struct Impl;
    Impl* m_impl;
    bool m_ok;
};
