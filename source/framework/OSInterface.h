#pragma once

#include "gr/Context.h"

#include <string>

namespace framework
{

// The services the application may ask of the platform; the shell implements
// it and hands it to the application object.
class OSInterface
{
public:
    virtual ~OSInterface() {}

    // Platform hook for loading shaders.
    virtual void loadShaders(const std::string& path, bool reload) = 0;
    // The folder App::path puts first.
    virtual std::string getDefaultDataPath() = 0;
    // Resizes the rendering context and tells the application resolutionChanged().
    virtual void setResolution(int width, int height) = 0;
    // Changes the context's orientation; tells the application
    // orientationChanged() when it differs.
    virtual void setOrientation(gr::Context::OrientationType orientation) = 0;
    // Whether the system may blank the display.
    virtual void allowSleep(bool allow) = 0;
    virtual bool isSilentProfile() = 0;
    // Start and stop delivering frames.
    virtual void startUpdate() = 0;
    virtual void stopUpdate() = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual bool isFullscreen() const = 0;
    // True on success.
    virtual bool captureMouse(bool capture) = 0;
    // The last successful capture state.
    virtual bool isMouseCaptured() const = 0;
    // False when the pointer was not moved.
    virtual bool setMousePosition(int x, int y) = 0;
    virtual void setCursor(const std::string& name) = 0;
};

} // namespace framework
