#pragma once

#include "lang/Mutex.h"
#include "platform/WindowEvent.h"
#include "shell/FrameStats.h"
#include "shell/MyEvent.h"
#include "shell/Platform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace gr
{
class Context;
}

namespace shell
{

class AppDelegate;

// The window's drawing surface and input front end. The main thread turns
// window events into MyEvent records (producers) and appends them under the
// input lock; each frame, on the frame thread, the view takes the update
// lock, then the context lock, makes the context current, drains the queue
// into the application (taking the input lock) and runs the controller's
// tick. Lock order everywhere: update, context, input.
class OpenGLView
{
public:
    OpenGLView(Platform& platform, Window& window, AppDelegate* controller);
    ~OpenGLView();

    OpenGLView(const OpenGLView&) = delete;
    OpenGLView& operator=(const OpenGLView&) = delete;

    void setContext(gr::Context* context) { m_context = context; }
    gr::Context* context() const { return m_context; }
    void setFullScreen(bool fullScreen) { m_fullScreen = fullScreen; }
    // Counts the frames and their work from now on (main thread, before the
    // frames start); null stops counting.
    void setFrameStats(std::unique_ptr<FrameStats> stats) { m_frameStats = std::move(stats); }

    lang::Mutex& updateLock() { return m_updateLock; }
    lang::Mutex& contextLock() { return m_contextLock; }
    lang::Mutex& inputLock() { return m_inputLock; }

    // Producers (main thread). Events the view does not take are ignored.
    void handleInput(const platform::WindowEvent& event);

    // One frame (frame thread): locks, current context, input, tick.
    void updateGame();
    // Delivers the queued records to the application (inside a frame).
    void delegateEvents();
    // The drawable may have changed size (main thread): when it did, and the
    // context's size is another, resets the context and redraws once with
    // dt 0.
    void reshape();

    // Main thread. startAnimation tells the application it is active and
    // starts the frames; stopAnimation stops them and tells it it is not.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;
    FrameSource& frames() { return *m_frames; }

    // Swaps the buffers (the thread holding the context lock).
    void present();

    // Whether the pointer shows at (x, y) in points of a view of width x
    // height: everywhere when showCursor, nowhere in a full-screen view,
    // else only over the 15-point square at the bottom right, where the
    // window is resized.
    static bool cursorShownAt(int x, int y, int width, int height, bool fullScreen, bool showCursor);
    // Shows or hides the pointer by the rule above for its position now.
    void updateCursor(int x, int y);

    // Copy of the queue, for tests.
    std::vector<MyEvent> queued();

    // The key code of a key's character (see platform::WindowEvent).
    static int mapKey(uint32_t character);

private:
    // Through the controller's guarded entry into the application.
    template <class Entry> bool enter(Entry&& entry);
    // With the update and context locks held: unless wanted (null: always)
    // answers false, runs work with the context current on this thread and
    // releases it after. An exception from either ends the run as one in a
    // frame does ("Error!"), once the locks are released; a window that
    // another program destroyed ends it as a close.
    void runWithContext(const std::function<bool()>& wanted, const std::function<void()>& work);
    void append(const MyEvent& event);
    void flagsChanged(int modifiers);
    void pointerRecord(int type, const platform::WindowEvent& event);
    void scaleToPixels(int& x, int& y) const;
    int touchIdFor(int64_t touch, int type);

    void keyEventDelegate(const MyEvent& event);
    void mouseDownDelegate(const MyEvent& event);
    void mouseUpDelegate(const MyEvent& event);
    void mouseMoveDelegate(const MyEvent& event);
    void touchDelegate(const MyEvent& event);

    Platform& m_platform;
    Window& m_window;
    AppDelegate* m_controller;
    std::unique_ptr<FrameSource> m_frames;
    gr::Context* m_context = nullptr;
    std::vector<MyEvent> m_eventQueue;
    lang::Mutex m_inputLock;
    lang::Mutex m_updateLock;
    lang::Mutex m_contextLock;
    bool m_fullScreen = false;
    bool m_shiftKeyDown = false;
    bool m_altKeyDown = false;
    bool m_controlKeyDown = false;
    // The application was told activate(true) and not yet activate(false).
    bool m_animating = false;
    int m_cursorShown = -1;
    // The drawable size the last resize looked at (-1: none yet).
    int m_drawableWidth = -1;
    int m_drawableHeight = -1;
    // Live fingers by their 64-bit id, with the int id the application sees
    // (frame thread).
    std::vector<std::pair<int64_t, int>> m_touchIds;
    int m_nextTouchId = 1;
    bool m_presented = false;
    std::unique_ptr<FrameStats> m_frameStats;
};

} // namespace shell
