#pragma once

#include "lang/Mutex.h"
#include "platform/WindowEvent.h"
#include "shell/DisplayLoss.h"
#include "shell/FrameStats.h"
#include "shell/MyEvent.h"
#include "shell/Platform.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace gr
{
class Context;
}

namespace lang
{
class Exception;
}

namespace shell
{

class AppDelegate;

// The window's drawing surface and input front end. The main thread turns
// window events into MyEvent records (producers) and appends them under the
// input lock; each frame, on the frame thread, the view takes the update
// lock, then the context lock, drains the queue into the application
// (taking the input lock) and runs the controller's tick. Lock order
// everywhere: update, context, input.
//
// The frame thread makes the context current at its first frame and keeps
// it between frames. The main thread takes it over under the same two
// locks: the frame thread releases it between two frames, leaves out the
// frames that come while the main thread waits for it or uses it, and makes
// it current again at the frame after that use; it releases it for good
// after its last frame.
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
    // The largest drawable the renderer takes (0: no limit), from when the
    // context exists (main thread, before the frames start): the drawable
    // keeps within it and the game lays out for the drawable; a window made
    // larger is asked back to the limit, once each time it becomes larger.
    void setDrawableLimit(int width, int height)
    {
        m_maxDrawableWidth = width;
        m_maxDrawableHeight = height;
        m_window.limitDrawable(width, height);
    }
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
    // dt 0. True when the application drew.
    bool reshape();
    // Main thread, while no frames run: the application draws and presents
    // once with dt 0 (the window was shown or exposed). True when it drew.
    bool redraw();

    // Main thread. startAnimation tells the application it is active and
    // starts the frames; stopAnimation stops them and tells it it is not.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;
    // Whether the application was told it is active and not yet that it is
    // not; it then counts as told (for the end of a run that lost the
    // display, which tells it itself).
    bool takeAnimating();
    FrameSource& frames() { return *m_frames; }

    // Swaps the buffers (the thread holding the context lock).
    void present();

    // Main thread, outside a frame, no lock of the view held: takes the
    // update and context locks and, unless wanted (null: always) answers
    // false under them, takes the context over from the frames, makes it
    // current on this thread and runs work; then the context is current
    // nowhere until the next frame, and the locks are free. The locks may be
    // let go while the frame thread gives the context up; wanted is asked
    // again each time they are taken. Exceptions (makeCurrent's too) pass
    // on, the context released and the locks free.
    void withContext(const std::function<bool()>& wanted, const std::function<void()>& work);
    // As withContext without wanted, but when the context cannot be made
    // current, notCurrent is told why and work runs without it.
    void withContextOrWithout(const std::function<void()>& work,
                              const std::function<void(const lang::Exception&)>& notCurrent);

    // Whether the pointer shows at (x, y) in points of a view of width x
    // height: everywhere when showCursor, nowhere in a full-screen view,
    // else only over the 15-point square at the bottom right, where the
    // window is resized.
    static bool cursorShownAt(int x, int y, int width, int height, bool fullScreen, bool showCursor);
    // Shows or hides the pointer by the rule above for its position now.
    void updateCursor(int x, int y);

    // Copy of the queue, for tests.
    std::vector<MyEvent> queued();

    // The key code of a key's character (see platform::WindowEvent); a key
    // without a character, or one not in the table, is KEY_NONE and is still
    // queued and tracked like any other.
    static int mapKey(uint32_t character);

private:
    // The controller's, or null.
    DisplayLoss* displayLoss() const;
    // Through the controller's guarded entry into the application.
    template <class Entry> bool enter(Entry&& entry);
    // What a context that cannot be made current does.
    enum NotCurrent
    {
        THROW,        // the exception passes on
        WITHOUT,      // notCurrent is told, work runs without the context
        UNLESS_GONE,  // as THROW, but a window another program destroyed returns false
    };
    bool useContext(const std::function<bool()>& wanted, const std::function<void()>& work, NotCurrent mode,
                    const std::function<void(const lang::Exception&)>& notCurrent);
    // Main thread: when wanted answers true under the update and context
    // locks, with the context current here, before runs (when given), then
    // the application draws and presents once with dt 0. True when it drew.
    bool drawOnce(const std::function<bool(gr::Context&)>& wanted, const std::function<void(gr::Context&)>& before);
    // The context, current on the frames' thread (or a thread that ran
    // frames and ended without its release), is let go there.
    void releaseFromFrames();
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
    // Main thread, with the window's size in points: when the window just
    // became larger than the limit, says so and asks it back to the limit.
    void keepToDrawableLimit(int width, int height);
    static void logKept(int width, int height);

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
    int m_maxDrawableWidth = 0;
    int m_maxDrawableHeight = 0;
    // The window was larger than the limit at the last resize (main thread).
    bool m_tooLarge = false;
    // The drawable size the last resize looked at (-1: none yet).
    int m_drawableWidth = -1;
    int m_drawableHeight = -1;
    // Live fingers by their 64-bit id, with the int id the application sees
    // (frame thread).
    std::vector<std::pair<int64_t, int>> m_touchIds;
    int m_nextTouchId = 1;
    bool m_presented = false;
    // The thread the context is current on (none: no thread); set under
    // the context lock, and let go only by the frame side or by the thread
    // that holds the context lock. m_holderLock is taken last.
    std::mutex m_holderLock;
    std::condition_variable m_holderChanged;
    std::thread::id m_holder;
    // Main-thread uses of the context under way or waiting for it.
    std::atomic<int> m_contextWanted{0};
    std::unique_ptr<FrameStats> m_frameStats;
};

} // namespace shell
