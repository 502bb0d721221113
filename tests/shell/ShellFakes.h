#pragma once

// A platform without a display for the shell's logic: a window that records
// what is asked of it, frames that run when the test fires them, renderer
// factories that succeed or fail as set, and an application that logs every
// call the shell makes.

#include "framework/App.h"
#include "gr/FakeContext.h"
#include "gr/GraphicsException.h"
#include "lang/Exception.h"
#include "pf/AlertBox.h"
#include "shell/AppDelegate.h"
#include "shell/FrameThread.h"
#include "shell/Platform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace shelltest
{

// Waits until pred holds, at most a minute; false when it never did.
template <class Pred> bool eventually(Pred pred)
{
    for (int i = 0; i < 6000; ++i) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

// What happened, in order, across the fakes and the application.
class CallLog
{
public:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    int count(const std::string& line) const
    {
        int n = 0;
        for (const std::string& l : lines())
            n += l == line;
        return n;
    }
    int indexOf(const std::string& line) const
    {
        const std::vector<std::string> all = lines();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == line)
                return int(i);
        return -1;
    }
    // Lines starting with prefix.
    std::vector<std::string> starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& l : lines())
            if (l.compare(0, prefix.size(), prefix) == 0)
                out.push_back(l);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class FakeWindow : public shell::Window
{
public:
    explicit FakeWindow(CallLog& log) : m_log(log) {}

    // What the window saw last, kept when the shell deletes it.
    struct End
    {
        bool gone = false;
        int current = -1;
        bool nowhere = false;
        int misuses = -1;
    };
    End* end = nullptr;
    ~FakeWindow() override
    {
        if (end)
            *end = End{true, current.load(), currentNowhere(), misuses.load()};
    }

    int width = 0, height = 0;    // points
    int pixelScale = 1;           // drawable pixels per point
    int minWidth = 0, minHeight = 0;
    bool shown = false;
    bool fullscreen = false;
    bool refuseFullscreen = false;
    int presents = 0;
    double rate = 0;
    // makeCurrent throws; current counts makes less releases, makes the
    // makes.
    bool failMakeCurrent = false;
    std::atomic<int> current{0};
    std::atomic<int> makes{0};
    // Set: a GL context's rule holds. It is current on one thread at a
    // time; making it current where another thread has it fails, and only
    // the thread that has it releases it. Each breach counts in misuses.
    bool oneThread = false;
    std::atomic<int> misuses{0};
    // Runs inside setFullscreen, as frames would during the switch.
    std::function<void()> duringFullscreenSwitch;
    // The renderer's largest drawable (0: none told), and the limit the
    // shell gave the window, which the drawable keeps within.
    int limitWidth = 0, limitHeight = 0;
    int maxWidth = 0, maxHeight = 0;
    // Set: a new size is asked for and not given (a window manager that
    // keeps the window's size).
    bool refuseResize = false;

    void show() override
    {
        shown = true;
        m_log.add("show");
    }
    void raise() override {}
    void setMinimumSize(int w, int h) override
    {
        minWidth = w;
        minHeight = h;
        m_log.add("minimumSize " + std::to_string(w) + "x" + std::to_string(h));
    }
    void setSize(int w, int h) override
    {
        m_log.add("setSize " + std::to_string(w) + "x" + std::to_string(h));
        if (refuseResize)
            return;
        width = w;
        height = h;
    }
    void getSize(int& w, int& h) const override
    {
        w = width;
        h = height;
    }
    void setPosition(int x, int y) override
    {
        m_log.add("setPosition " + std::to_string(x) + "," + std::to_string(y));
    }
    // The frame a window manager puts around the window once it is shown
    // (top, left, bottom, right; none when all are 0), or once asked when
    // it answers before (frameBeforeShow).
    int frame[4] = {0, 0, 0, 0};
    bool frameBeforeShow = false;
    bool frameAsked = false;
    void requestFrameExtents() override { frameAsked = true; }
    bool frameExtents(int& top, int& left, int& bottom, int& right) const override
    {
        top = left = bottom = right = 0;
        if (!shown && !(frameBeforeShow && frameAsked))
            return false;
        top = frame[0];
        left = frame[1];
        bottom = frame[2];
        right = frame[3];
        return top > 0 || left > 0 || bottom > 0 || right > 0;
    }
    void getDrawableSize(int& w, int& h) const override
    {
        w = maxWidth > 0 ? std::min(width * pixelScale, maxWidth) : width * pixelScale;
        h = maxHeight > 0 ? std::min(height * pixelScale, maxHeight) : height * pixelScale;
    }
    int pixelsPerPoint() const override { return pixelScale; }
    void makeCurrent() override
    {
        if (failMakeCurrent)
            throw lang::Exception(lang::Format("no context"));
        ++makes;
        if (oneThread) {
            std::lock_guard<std::mutex> lock(m_holderLock);
            if (m_holder != std::thread::id() && m_holder != std::this_thread::get_id()) {
                ++misuses;
                throw lang::Exception(lang::Format("current on another thread"));
            }
            m_holder = std::this_thread::get_id();
        }
        ++current;
    }
    void releaseCurrent() override
    {
        if (oneThread) {
            std::lock_guard<std::mutex> lock(m_holderLock);
            if (m_holder != std::this_thread::get_id()) {
                ++misuses;
                return;
            }
            m_holder = std::thread::id();
        }
        --current;
    }
    // With oneThread: whether the calling thread has the context.
    bool currentHere()
    {
        std::lock_guard<std::mutex> lock(m_holderLock);
        return m_holder == std::this_thread::get_id();
    }
    bool currentNowhere()
    {
        std::lock_guard<std::mutex> lock(m_holderLock);
        return m_holder == std::thread::id();
    }
    void present() override { ++presents; }
    // Set: prepareDrawable never returns, as the driver's question to a
    // display that is gone; stuckInPrepare tells that a thread is there.
    std::atomic<bool> prepareNeverReturns{false};
    std::atomic<bool> stuckInPrepare{false};
    void prepareDrawable() override
    {
        if (!prepareNeverReturns)
            return;
        stuckInPrepare = true;
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    void setSwapInterval(int) override {}
    bool setFullscreen(bool on) override
    {
        m_log.add(std::string("setFullscreen ") + (on ? "on" : "off"));
        if (refuseFullscreen)
            return false;
        if (duringFullscreenSwitch)
            duringFullscreenSwitch();
        fullscreen = on;
        if (on) {
            width = 2000;
            height = 1250;
        }
        return true;
    }
    double refreshRate() const override { return rate; }
    void drawableLimit(int& w, int& h) const override
    {
        w = limitWidth;
        h = limitHeight;
    }
    void limitDrawable(int w, int h) override
    {
        maxWidth = w;
        maxHeight = h;
    }
private:
    CallLog& m_log;
    std::mutex m_holderLock;
    std::thread::id m_holder;
};

// Frames run only when the test calls fire(), on the caller's thread; calls
// between frames run at once, on the caller's thread too.
class ManualFrames : public shell::FrameSource
{
public:
    explicit ManualFrames(std::function<void()> frame) : m_frame(std::move(frame)) {}
    void start() override
    {
        m_running = true;
        m_endedPending = false;
    }
    void stop() override
    {
        if (!m_running.exchange(false))
            return;
        // As a thread's: after its last frame.
        if (m_inFrame)
            m_endedPending = true;
        else if (m_ended)
            m_ended();
    }
    bool isRunning() const override { return m_running; }
    bool call(const std::function<void()>& fn) override
    {
        ++calls;
        fn();
        return true;
    }
    void setEnded(std::function<void()> ended) override { m_ended = std::move(ended); }
    // One frame when running; true when it ran.
    bool fire()
    {
        if (!m_running)
            return false;
        m_inFrame = true;
        m_frame();
        m_inFrame = false;
        if (m_endedPending.exchange(false) && m_ended)
            m_ended();
        return true;
    }

    std::atomic<int> calls{0};

private:
    std::function<void()> m_frame;
    std::function<void()> m_ended;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_inFrame{false};
    std::atomic<bool> m_endedPending{false};
};

class FakePlatform : public shell::Platform
{
public:
    explicit FakePlatform(CallLog& log) : m_log(log) {}

    // The screen's work area.
    int screenX = 0, screenY = 0;
    int screenWidth = 2000, screenHeight = 1250;
    // The frame the windows made get once shown (see FakeWindow::frame),
    // or before when asked.
    int windowFrame[4] = {0, 0, 0, 0};
    bool frameBeforeShow = false;
    // Renderer types that fail, with the reason.
    std::vector<std::pair<gr::Context::PlatformType, std::string>> failing;
    FakeWindow* window = nullptr;
    // The renderer's largest drawable, as the windows made tell it.
    int limitWidth = 0, limitHeight = 0;
    // The last window's state when it went.
    FakeWindow::End windowEnd;
    // Null when frameRate is set: the frames then run on a real frame
    // thread at that rate.
    ManualFrames* frames = nullptr;
    double frameRate = 0;
    grtest::FakeContext* context = nullptr;
    bool* contextDestroyed = nullptr;
    std::deque<platform::WindowEvent> events;
    bool refuseRelativeMouse = false;
    bool relativeMouse = false;
    int pointerX = 0, pointerY = 0;
    std::vector<bool> cursor;
    int wakes = 0;

    bool screenSize(int& w, int& h) override
    {
        w = screenWidth;
        h = screenHeight;
        return w > 0;
    }
    bool screenArea(int& x, int& y, int& w, int& h) override
    {
        x = screenX;
        y = screenY;
        return screenSize(w, h);
    }
    std::unique_ptr<shell::Window> createWindow(int x, int y, int w, int h) override
    {
        m_log.add("createWindow " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                  std::to_string(h));
        FakeWindow* made = new FakeWindow(m_log);
        made->end = &windowEnd;
        made->width = w;
        made->height = h;
        made->limitWidth = limitWidth;
        made->limitHeight = limitHeight;
        std::copy(std::begin(windowFrame), std::end(windowFrame), made->frame);
        made->frameBeforeShow = frameBeforeShow;
        window = made;
        return std::unique_ptr<shell::Window>(made);
    }
    std::unique_ptr<shell::FrameSource> createFrameSource(std::function<void()> frame, double) override
    {
        if (frameRate > 0)
            return std::unique_ptr<shell::FrameSource>(new shell::FrameThread(std::move(frame), frameRate));
        frames = new ManualFrames(std::move(frame));
        return std::unique_ptr<shell::FrameSource>(frames);
    }
    std::vector<gr::gl::RendererFactory> rendererFactories() override
    {
        std::vector<gr::gl::RendererFactory> list;
        for (gr::Context::PlatformType type : {gr::Context::PLATFORM_GL, gr::Context::PLATFORM_GL1}) {
            list.push_back({type, [this, type](int w, int h, gr::Context::OrientationType o,
                                               const std::function<void()>& present) -> gr::Context* {
                                m_log.add("renderer " + std::to_string(int(type)));
                                for (const auto& f : failing)
                                    if (f.first == type)
                                        throw gr::GraphicsException(lang::Format("{0}", f.second));
                                grtest::FakeContext* made = new grtest::FakeContext;
                                made->contextWidth = w;
                                made->contextHeight = h;
                                made->orientationType = o;
                                made->platformType = type;
                                made->destroyed = contextDestroyed;
                                m_present = present;
                                context = made;
                                return made;
                            }});
        }
        return list;
    }
    bool waitEvent(platform::WindowEvent& event, int) override
    {
        if (events.empty())
            return false;
        event = events.front();
        events.pop_front();
        return true;
    }
    void wake() override { ++wakes; }
    bool setRelativeMouse(bool on) override
    {
        m_log.add(std::string("relativeMouse ") + (on ? "on" : "off"));
        if (refuseRelativeMouse)
            return false;
        relativeMouse = on;
        return true;
    }
    void pointerPosition(int& x, int& y) override
    {
        x = pointerX;
        y = pointerY;
    }
    void showCursor(bool visible) override { cursor.push_back(visible); }
    void setDisplayLost(std::function<void()> lost) override { displayLost = std::move(lost); }
    // What the shell runs when the display is lost.
    std::function<void()> displayLost;

    // What the renderer was given to present with.
    void presentThroughRenderer()
    {
        if (m_present)
            m_present();
    }

private:
    CallLog& m_log;
    std::function<void()> m_present;
};

// Logs every call of the shell; throws where told.
class RecordingApp : public framework::App
{
public:
    RecordingApp(framework::OSInterface* os, CallLog& log) : framework::App(os), m_log(log) {}
    ~RecordingApp() override
    {
        m_log.add("~App");
        if (onDelete)
            onDelete();
    }

    // Thrown by the next update with these flags (1 redraw, 3 frame).
    int throwOnFlags = 0;
    bool throwLangException = true;
    bool quitInUpdate = false;
    std::function<void(float, int)> onUpdate;
    std::function<void(KeyType)> onKeyDown;
    // Runs in activate after it is logged (it may throw).
    std::function<void(bool)> onActivate;
    // Runs in the destructor, where the game writes its saves.
    std::function<void()> onDelete;

    void update(float dt, gr::Context* context, int flags) override
    {
        std::ostringstream line;
        line << "update " << dt << " " << flags;
        m_log.add(line.str());
        if (onUpdate)
            onUpdate(dt, flags);
        if (throwOnFlags == flags) {
            if (throwLangException)
                throw lang::Exception(lang::Format("script failed at {0}", flags));
            throw 42;
        }
        if (quitInUpdate)
            quit(7);
        if (context)
            context->present();
    }
    void keyDown(KeyType key) override
    {
        m_log.add(std::string("keyDown ") + toString(key));
        if (onKeyDown)
            onKeyDown(key);
    }
    void keyUp(KeyType key) override { m_log.add(std::string("keyUp ") + toString(key)); }
    void mouseMove(int x, int y) override
    {
        m_log.add("mouseMove " + std::to_string(x) + "," + std::to_string(y));
    }
    void mouseWheel(int delta) override { m_log.add("mouseWheel " + std::to_string(delta)); }
    void touchBegan(const framework::TouchEvent& t) override
    {
        m_log.add("touchBegan " + std::to_string(t.id) + " " + std::to_string(t.x) + "," + std::to_string(t.y));
        App::touchBegan(t);
    }
    void touchMoved(const framework::TouchEvent& t) override
    {
        m_log.add("touchMoved " + std::to_string(t.id) + " " + std::to_string(t.x) + "," + std::to_string(t.y));
        App::touchMoved(t);
    }
    void touchEnded(const framework::TouchEvent& t) override
    {
        m_log.add("touchEnded " + std::to_string(t.id));
        App::touchEnded(t);
    }
    void activate(bool active) override
    {
        m_log.add(std::string("activate ") + (active ? "1" : "0"));
        App::activate(active);
        if (onActivate)
            onActivate(active);
    }
    bool activateAudio(bool active) override
    {
        m_log.add(std::string("activateAudio ") + (active ? "1" : "0"));
        return true;
    }
    void resolutionChanged() override { m_log.add("resolutionChanged"); }

private:
    CallLog& m_log;
};

// Records the alerts instead of showing them.
class AlertRecorder : public pf::AlertBox::Presenter
{
public:
    struct Alert
    {
        std::string title;
        std::string text;
    };
    std::vector<Alert> alerts;

    AlertRecorder() { pf::AlertBox::setPresenter(this); }
    ~AlertRecorder() { pf::AlertBox::setPresenter(nullptr); }

    int present(const std::string& title, const std::string& text, const std::vector<std::string>&) override
    {
        alerts.push_back({title, text});
        return 0;
    }
};

} // namespace shelltest
