#pragma once

namespace platform
{

// The OpenGL driver of the process (Mesa's DRI driver, loaded by the first
// GL context of a display).
class GLDriver
{
public:
    // In the sanitizer builds: the driver loaded now stays loaded until the
    // process ends, whatever closes its display. The leak checker scans the
    // static data of loaded libraries only, and names a leak by the library
    // of its frames: the driver keeps a heap for its run-time assembled code
    // in its static data for the whole process, and allocates through frames
    // of its own, so that once closing the display unloaded it, that heap and
    // those allocations would be reported with no name that a suppression can
    // match. Elsewhere nothing. Every window that makes a GL context calls it
    // once it has tried to, whether or not the context was made.
    static void keepLoaded();
    // Whether keepLoaded keeps the driver in this build.
    static bool keepsLoaded();
    // Whether a driver is loaded now.
    static bool isLoaded();
};

} // namespace platform
