/*
 * Carries window input to the application and runs its frames on the window's drawing context.
 * Window events become records in a queue under m_inputLock; each frame, updateGame makes the
 * context current if its thread does not hold it yet, delivers the queue and then updates the
 * controller. reshape and redraw draw single frames outside that rhythm through drawOnce, while
 * startAnimation and stopAnimation tell the application that it is active or not and start or stop
 * the frame source. Work that can fail in the application goes through enter, and a window found
 * gone is reported to the controller only after the entry has ended.
 */
#include "shell/OpenGLView.h"

#include "framework/App.h"
#include "framework/OSInterface.h"
#include "gr/Context.h"
#include "lang/Exception.h"
#include "lang/log.h"
#include "platform/Process.h"
#include "shell/AppDelegate.h"

#include <algorithm>
#include <cmath>

namespace shell
{

namespace
{

typedef framework::App App;
using platform::WindowEvent;

struct KeyEntry
{
    uint32_t character;
    int key;
};

// Searched before the ranges in mapKey, so an entry here wins over them.
const KeyEntry KEY_TABLE[] = {
    {13, App::KEY_RETURN},
    {27, App::KEY_ESCAPE},
    {32, App::KEY_SPACE},
    {127, App::KEY_BACKSPACE},
    {WindowEvent::CODE_UP, App::KEY_UP},
    {WindowEvent::CODE_DOWN, App::KEY_DOWN},
    {WindowEvent::CODE_LEFT, App::KEY_LEFT},
    {WindowEvent::CODE_RIGHT, App::KEY_RIGHT},
    {WindowEvent::CODE_INSERT, App::KEY_INSERT},
    {WindowEvent::CODE_DELETE, App::KEY_DELETE},
    {WindowEvent::CODE_HOME, App::KEY_HOME},
    {WindowEvent::CODE_END, App::KEY_END},
    {WindowEvent::CODE_PAGEUP, App::KEY_PAGEUP},
    {WindowEvent::CODE_PAGEDOWN, App::KEY_PAGEDOWN},
    {WindowEvent::CODE_PAUSE, App::KEY_PAUSE},
};

const int CURSOR_CORNER = 15;

} // namespace

OpenGLView::OpenGLView(Platform& platform, Window& window, AppDelegate* controller)
    : m_platform(platform), m_window(window), m_controller(controller)
{
    m_frames = platform.createFrameSource([this] { updateGame(); }, window.refreshRate());
    // Frames keep the context current from one to the next, so it has to be let go when they end.
    m_frames->setEnded([this] { releaseFromFrames(); });
}

// Frames use the members of this object, so they are stopped before any member goes.
OpenGLView::~OpenGLView() { m_frames->stop(); }

// Table entries come first, then ranges turned into key numbers by a fixed offset. Both cases of a
// letter give the same key: 'A' (65 - 64) and 'a' (97 - 96) are both 1. The digits follow on from
// '0' at 48 + 12 = 60. A character that fits nowhere becomes KEY_NONE.
int OpenGLView::mapKey(uint32_t c)
{
    for (const KeyEntry& entry : KEY_TABLE)
        if (entry.character == c)
            return entry.key;
    if (c >= '0' && c <= '9')
        return int(c) + 12;
    if (c >= 'A' && c <= 'Z')
        return int(c) - 64;
    if (c >= 'a' && c <= 'z')
        return int(c) - 96;
    if (c >= WindowEvent::CODE_F1 && c < WindowEvent::CODE_F1 + 12)
        return int(c - 0xF6DB);
    return App::KEY_NONE;
}

void OpenGLView::append(const MyEvent& event)
{
    lang::MutexLock lock(m_inputLock);
    m_eventQueue.push_back(event);
}

// A copy made under the lock, so the caller can read it while input and delivery go on.
std::vector<MyEvent> OpenGLView::queued()
{
    lang::MutexLock lock(m_inputLock);
    return m_eventQueue;
}

// Turns the full modifier state of an event into key records by comparing it with the state stored
// last. The first event with Shift set appends one KEY_DOWN, further ones with Shift still set
// append nothing, and the first without it appends the KEY_UP.
void OpenGLView::flagsChanged(int modifiers)
{
    // The stored flags stay as they are here. A Shift let go while Command is held therefore shows
    // up as a difference, and gets its KEY_UP, at the first change without Command.
    if (modifiers & WindowEvent::MOD_COMMAND) {
        append({MyEvent::RELEASE_ALL_KEYS, 0, 0, 0, 0});
        return;
    }
    struct Flag
    {
        int bit;
        bool* state;
        int code;
    };
    const Flag flags[] = {
        {WindowEvent::MOD_SHIFT, &m_shiftKeyDown, App::KEY_SHIFT},
        {WindowEvent::MOD_ALT, &m_altKeyDown, App::KEY_ALT},
        {WindowEvent::MOD_CONTROL, &m_controlKeyDown, App::KEY_CONTROL},
    };
    for (const Flag& flag : flags) {
        const bool down = (modifiers & flag.bit) != 0;
        if (down != *flag.state) {
            *flag.state = down;
            append({down ? MyEvent::KEY_DOWN : MyEvent::KEY_UP, 0, 0, flag.code, 0});
        }
    }
}

void OpenGLView::scaleToPixels(int& x, int& y) const
{
    // The drawable's top left is the window's: only the pixel scale counts.
    const int scale = m_window.pixelsPerPoint();
    x *= scale;
    y *= scale;
}

// A captured mouse gives movements, which are queued unscaled; otherwise the position is queued in
// pixels. With two pixels to a point, a pointer at (100, 50) is recorded as (200, 100), while a
// captured movement of 3 stays 3. Without a controller the mouse counts as not captured.
void OpenGLView::pointerRecord(int type, const WindowEvent& event)
{
    framework::OSInterface* os = m_controller ? m_controller->getOSInterface() : nullptr;
    MyEvent record;
    record.type = type;
    if (os && os->isMouseCaptured()) {
        record.x = event.dx;
        record.y = event.dy;
    } else {
        record.x = event.x;
        record.y = event.y;
        scaleToPixels(record.x, record.y);
    }
    append(record);
}

void OpenGLView::handleInput(const WindowEvent& event)
{
    switch (event.type) {
    case WindowEvent::KEY_DOWN:
        if (event.modifierKey)
            flagsChanged(event.modifiers);
        else if (!event.repeat && !(event.modifiers & WindowEvent::MOD_COMMAND))
            append({MyEvent::KEY_DOWN, 0, 0, mapKey(event.character), 0});
        break;
    case WindowEvent::KEY_UP:
        // Unlike a key press, a release is queued even with Command held, so that a key pressed
        // before Command does not stay down. A release without a press does no harm:
        // keyEventDelegate tells the application only of keys that are down.
        if (event.modifierKey)
            flagsChanged(event.modifiers);
        else
            append({MyEvent::KEY_UP, 0, 0, mapKey(event.character), 0});
        break;
    case WindowEvent::MOUSE_DOWN:
    case WindowEvent::MOUSE_UP:
        // Only the left button is a key of the application.
        if (event.button == 1)
            pointerRecord(event.type == WindowEvent::MOUSE_DOWN ? MyEvent::MOUSE_DOWN : MyEvent::MOUSE_UP, event);
        break;
    case WindowEvent::MOUSE_MOVE:
        pointerRecord(MyEvent::MOUSE_MOVE, event);
        updateCursor(event.x, event.y);
        break;
    case WindowEvent::WHEEL:
        // Just the direction is kept: 3.5 and 0.2 both give 1. NaN needs its own test, because it
        // differs from 0 and is not above it, and would pass for a turn of -1.
        if (event.wheel != 0.f && !std::isnan(event.wheel))
            append({MyEvent::WHEEL, 0, event.wheel > 0 ? 1 : -1, 0, 0});
        break;
    case WindowEvent::TOUCH_DOWN:
    case WindowEvent::TOUCH_MOVE:
    case WindowEvent::TOUCH_UP: {
        // Normalised to the window, which may be larger than the drawable.
        int w = 0, h = 0;
        // A touch at 0.5 in a window 400 points wide, with two pixels to a point, lands at pixel
        // 400.
        m_window.getSize(w, h);
        scaleToPixels(w, h);
        const int type = event.type == WindowEvent::TOUCH_DOWN   ? MyEvent::TOUCH_BEGAN
                         : event.type == WindowEvent::TOUCH_MOVE ? MyEvent::TOUCH_MOVED
                                                                 : MyEvent::TOUCH_ENDED;
        append({type, int(event.touchX * w), int(event.touchY * h), 0, event.touchId});
        break;
    }
    default:
        break;
    }
}

// Without showCursor, a window that is not full screen shows the cursor only in a square at its
// bottom right. At 800x600 that is x from 785 to 799 and y from 585 to 599. Position and size are
// both in points, not pixels.
bool OpenGLView::cursorShownAt(int x, int y, int width, int height, bool fullScreen, bool showCursor)
{
    if (showCursor)
        return true;
    if (fullScreen)
        return false;
    return x >= width - CURSOR_CORNER && x < width && y >= height - CURSOR_CORNER && y < height;
}

void OpenGLView::updateCursor(int x, int y)
{
    if (!m_controller)
        return;
    int w = 0, h = 0;
    m_window.getSize(w, h);
    const bool shown = cursorShownAt(x, y, w, h, m_fullScreen, m_controller->getConfig().showCursor);
    // The platform is asked only when the answer changes, not at each pointer move.
    if (int(shown) != m_cursorShown) {
        m_cursorShown = shown;
        m_platform.showCursor(shown);
    }
}

DisplayLoss* OpenGLView::displayLoss() const { return m_controller ? m_controller->displayLoss() : nullptr; }

// With a controller, the work runs inside the controller's entry and the result tells whether it
// succeeded; startAnimation relies on that. Without one it runs directly, and an exception goes on
// to the caller.
template <class Entry> bool OpenGLView::enter(Entry&& entry)
{
    if (m_controller)
        return m_controller->enter(entry);
    entry();
    return true;
}

// Runs one frame. The returns inside the lambda leave out the rest of the frame only; the code
// after the entry still runs, so a frame left out is also timed.
void OpenGLView::updateGame()
{
    if (m_frameStats)
        m_frameStats->frameBegan();
    bool destroyed = false;
    // The locks are taken inside the entry, so that they are released when
    // its failure is handled.
    enter([&] {
        // m_updateLock comes before m_contextLock. Code that takes both has to keep this order, or
        // two threads could each wait for the other.
        lang::MutexLock update(m_updateLock);
        lang::MutexLock contextLock(m_contextLock);
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id holder;
        {
            // Copied out so that m_holderLock is not held while the context changes hands.
            std::lock_guard<std::mutex> guard(m_holderLock);
            holder = m_holder;
        }
        // A thread that already holds the context skips makeCurrent, which is the usual case from
        // its second frame on.
        if (holder != self) {
            // The main thread is taking it over: this frame is left out.
            if (m_contextWanted > 0)
                return;
            // Frames that ran on another thread before (only frames hold it
            // between two uses) leave it there.
            releaseFromFrames();
            try {
                m_window.makeCurrent();
            } catch (const lang::Exception&) {
                // No error of the game's: the window is gone.
                if ((destroyed = m_window.destroyed()))
                    return;
                throw;
            }
            // Noted only after makeCurrent has succeeded: after a failure the next frame tries
            // again instead of drawing without a context.
            std::lock_guard<std::mutex> guard(m_holderLock);
            m_holder = self;
        }
        // Known without asking the display: once the window is gone, the
        // driver would size the drawable from a failed query.
        if ((destroyed = m_window.destroyed()))
            return;
        // The driver's one question to the display in a frame, asked before
        // the game code: a thread stuck there for a lost display does not
        // count as running the game.
        m_window.prepareDrawable();
        try {
            DisplayLoss::InApplication inApplication(displayLoss());
            delegateEvents();
            if (m_controller)
                m_controller->update();
        } catch (...) {
            // The InApplication mark has already ended when this runs, since leaving the try block
            // destroyed it. The context is let go on the thread that used it, still under both
            // locks, before the exception reaches the entry.
            releaseFromFrames();
            throw;
        }
    });
    // Told here and not in the lambda, so that the controller can react with both locks free.
    if (destroyed && m_controller)
        m_controller->windowDestroyed();
    if (m_frameStats)
        m_frameStats->frameEnded();
}

void OpenGLView::delegateEvents()
{
    // The records stay queued until a frame finds the application initialized.
    if (!App::initialized())
        return;
    // Held until the queue is cleared, so a record from another thread is either delivered in this
    // pass or appended after the clearing, and not wiped unseen.
    lang::MutexLock lock(m_inputLock);
    // The count is read anew before each record.
    for (size_t i = 0; i < m_eventQueue.size(); ++i) {
        // A copy, because an append during delivery can move the queue's storage.
        const MyEvent event = m_eventQueue[i];
        switch (event.type) {
        case MyEvent::KEY_DOWN:
        case MyEvent::KEY_UP:
        case MyEvent::RELEASE_ALL_KEYS:
            keyEventDelegate(event);
            break;
        case MyEvent::MOUSE_DOWN: mouseDownDelegate(event); break;
        case MyEvent::MOUSE_UP: mouseUpDelegate(event); break;
        case MyEvent::MOUSE_MOVE: mouseMoveDelegate(event); break;
        case MyEvent::WHEEL: App::get()->mouseWheel(event.y); break;
        case MyEvent::TOUCH_BEGAN:
        case MyEvent::TOUCH_MOVED:
        case MyEvent::TOUCH_ENDED:
            touchDelegate(event);
            break;
        default:
            break;
        }
    }
    m_eventQueue.clear();
}

// Tells the application of changes only: a second KEY_DOWN for a held key, or a KEY_UP for a key
// that is not down, makes no call. The stored state follows the call, so isKeyDown still gives the
// old state inside keyDown and keyUp. RELEASE_ALL_KEYS gives each held key up to KEY_ZOOM its
// keyUp.
void OpenGLView::keyEventDelegate(const MyEvent& event)
{
    App* app = App::get();
    if (event.type == MyEvent::RELEASE_ALL_KEYS) {
        for (int code = 0; code <= App::KEY_ZOOM; ++code) {
            const App::KeyType key = App::KeyType(code);
            if (app->isKeyDown(key)) {
                app->keyUp(key);
                app->setKeyDown(key, false);
            }
        }
        return;
    }
    // Checked before the cast, so a number outside the key range never reaches the application.
    if (event.key < 0 || event.key >= App::KEY_COUNT)
        return;
    const App::KeyType key = App::KeyType(event.key);
    if (event.type == MyEvent::KEY_DOWN) {
        if (!app->isKeyDown(key))
            app->keyDown(key);
        app->setKeyDown(key, true);
    } else {
        if (app->isKeyDown(key))
            app->keyUp(key);
        app->setKeyDown(key, false);
    }
}

void OpenGLView::mouseDownDelegate(const MyEvent& event)
{
    // The move goes first, so that the application knows where the pointer is when it hears of the
    // button.
    mouseMoveDelegate(event);
    App* app = App::get();
    if (!app->isKeyDown(App::KEY_LBUTTON)) {
        app->keyDown(App::KEY_LBUTTON);
        app->setKeyDown(App::KEY_LBUTTON, true);
    }
}

void OpenGLView::mouseUpDelegate(const MyEvent& event)
{
    mouseMoveDelegate(event);
    App* app = App::get();
    if (app->isKeyDown(App::KEY_LBUTTON)) {
        app->keyUp(App::KEY_LBUTTON);
        app->setKeyDown(App::KEY_LBUTTON, false);
    }
}

void OpenGLView::mouseMoveDelegate(const MyEvent& event)
{
    int x = event.x, y = event.y;
    if (m_context)
        m_context->transformPointToScreen(x, y);
    App::get()->mouseMove(x, y);
}

// Gives each finger a small id that lasts from its first record to its end. With the counter at 5,
// a new finger gets 5 and keeps it through its moves; its end returns 5 once more and drops the
// pair. The same system id coming back later gets a fresh number.
int OpenGLView::touchIdFor(int64_t touch, int type)
{
    for (size_t i = 0; i < m_touchIds.size(); ++i) {
        if (m_touchIds[i].first == touch) {
            const int id = m_touchIds[i].second;
            if (type == MyEvent::TOUCH_ENDED)
                m_touchIds.erase(m_touchIds.begin() + i);
            return id;
        }
    }
    // A finger seen first in a move or an end still gets an id of its own.
    const int id = m_nextTouchId++;
    if (m_nextTouchId <= 0)
        m_nextTouchId = 1;
    // An end is not remembered, because no later record would remove the pair.
    if (type != MyEvent::TOUCH_ENDED)
        m_touchIds.push_back({touch, id});
    return id;
}

void OpenGLView::touchDelegate(const MyEvent& event)
{
    int x = event.x, y = event.y;
    if (m_context)
        m_context->transformPointToScreen(x, y);
    // Asked exactly once a record: an end drops the pair, so a second question would hand out a
    // new id.
    const framework::TouchEvent touch(touchIdFor(event.touch, event.type), x, y);
    App* app = App::get();
    if (event.type == MyEvent::TOUCH_BEGAN)
        app->touchBegan(touch);
    else if (event.type == MyEvent::TOUCH_MOVED)
        app->touchMoved(touch);
    else
        app->touchEnded(touch);
}

void OpenGLView::present()
{
    {
        // The block ends the mark right after the swap, so that the lines below count as
        // application code again.
        DisplayLoss::InWindowSystem inWindowSystem(displayLoss());
        m_window.present();
    }
    if (m_frameStats)
        m_frameStats->presented();
    if (!m_presented) {
        m_presented = true;
        // How long the start took, for anyone measuring it.
        lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::INFO,
                       "First frame presented %.0f ms after the process started",
                       platform::Process::millisecondsSinceStart());
    }
}

// Takes over a new drawable size and draws one frame at it. Going from 800x600 to 1024x768 resets
// the context, tells the application and draws. A context that already has the new size needs none
// of this, but the size is still noted as taken. The result tells whether a frame was drawn.
bool OpenGLView::reshape()
{
    int w = 0, h = 0;
    // Asked again when the locks were let go: the change seen first stays.
    bool changed = false;
    return drawOnce(
        [&](gr::Context& context) {
            int windowWidth = 0, windowHeight = 0;
            m_window.getSize(windowWidth, windowHeight);
            // Comes before the drawable is measured, because it may ask the window for another
            // size.
            keepToDrawableLimit(windowWidth, windowHeight);
            // The drawable is within the limit whatever the window's size:
            // the game lays out for what is drawn.
            m_window.getDrawableSize(w, h);
            // Only a new drawable size counts: an exposure at the size taken
            // last keeps a size the game set itself (setResolution).
            if (w != m_drawableWidth || h != m_drawableHeight)
                changed = true;
            m_drawableWidth = w;
            m_drawableHeight = h;
            return changed && (context.width() != w || context.height() != h);
        },
        [&](gr::Context& context) {
            // The context changes first, so that an application laying itself out finds the new
            // size there.
            context.reset(w, h);
            if (App::initialized())
                App::get()->resolutionChanged();
        });
}

// Draws only while no frames run; running ones repaint the window themselves.
bool OpenGLView::redraw()
{
    return drawOnce([this](gr::Context&) { return !m_frames->isRunning() && App::initialized(); }, nullptr);
}

// Draws a single frame if wanted agrees, with before, which may be null, run just ahead of it.
// Returns true only if the application really drew: not when wanted declined, the window was gone
// or the application was not initialized.
bool OpenGLView::drawOnce(const std::function<bool(gr::Context&)>& wanted,
                          const std::function<void(gr::Context&)>& before)
{
    gr::Context* context = nullptr;
    bool drawn = false;
    bool gone = false;
    enter([&] {
        gone = !useContext(
            [&] {
                // Set here and used by the second function, which therefore relies on this one
                // having run first.
                context = m_controller ? m_controller->getContext() : nullptr;
                return context && wanted(*context);
            },
            [&] {
                // Gone: the next event tells.
                if (m_window.destroyed())
                    return;
                m_window.prepareDrawable();
                DisplayLoss::InApplication inApplication(displayLoss());
                if (before)
                    before(*context);
                if (App::initialized()) {
                    App::get()->update(0.f, context, 1);
                    drawn = true;
                }
            },
            UNLESS_GONE, nullptr);
    });
    if (gone && m_controller)
        m_controller->windowDestroyed();
    return drawn;
}

// Compares the window in pixels with the largest drawable; a limit of 0 or less is no limit. With
// a limit of 4096 and two pixels to a point, a width of 2100 makes 4200 and is too large; if the
// drawable is kept at 4096, the window is asked to become 2048 wide.
void OpenGLView::keepToDrawableLimit(int width, int height)
{
    const int scale = m_window.pixelsPerPoint();
    const bool larger = (m_maxDrawableWidth > 0 && width * scale > m_maxDrawableWidth) ||
                        (m_maxDrawableHeight > 0 && height * scale > m_maxDrawableHeight);
    // Said and asked once each time the window becomes too large: a window
    // manager that keeps it so refuses every request.
    const bool becameLarger = larger && !m_tooLarge;
    // Stored before the early return, so that a window that shrinks and grows again is reported
    // anew.
    m_tooLarge = larger;
    if (!becameLarger)
        return;
    int w = 0, h = 0;
    m_window.getDrawableSize(w, h);
    logKept(w, h);
    m_window.setSize(w / scale, h / scale);
}

void OpenGLView::logKept(int width, int height)
{
    lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::WARNING,
                   "The window is larger than the renderer draws: the drawable is kept at %dx%d", width, height);
}

// Activates the application and then starts the frames, in that order, so that no first frame
// meets an inactive application. Does nothing before the application is initialized.
void OpenGLView::startAnimation()
{
    if (!App::initialized())
        return;
    framework::OSInterface* os = m_controller ? m_controller->getOSInterface() : nullptr;
    // Queues where the pointer is now, since it may have moved while the window was inactive. A
    // captured mouse is left out: its records are movements, and a position would be taken for a
    // jump.
    if (!os || !os->isMouseCaptured()) {
        int x = 0, y = 0;
        m_platform.pointerPosition(x, y);
        scaleToPixels(x, y);
        append({MyEvent::MOUSE_MOVE, x, y, 0, 0});
    }
    const bool active = enter([this] {
        // Keeps the activation from running beside a frame that is still under way.
        lang::MutexLock update(m_updateLock);
        DisplayLoss::InApplication inApplication(displayLoss());
        App::get()->activate(true);
        App::get()->activateAudio(true);
        // Reached only when both calls came back, so after a failed activation stopAnimation has
        // nothing to take back.
        m_animating = true;
    });
    // A failed activation ends the run: no frame is to follow.
    if (!active)
        return;
    if (m_frameStats)
        m_frameStats->restart();
    if (!m_frames->isRunning())
        m_frames->start();
}

void OpenGLView::stopAnimation()
{
    // Also when the frames stopped themselves: this waits for their last
    // frame to end.
    m_frames->stop();
    // Told once: a close after a deactivation, or a shutdown after a close,
    // does not tell the application again.
    if (m_animating && App::initialized()) {
        // Cleared before the calls, so that a failure in them, or a stop made from inside them,
        // does not repeat the deactivation.
        m_animating = false;
        enter([this] {
            DisplayLoss::InApplication inApplication(displayLoss());
            App::get()->activate(false);
            App::get()->activateAudio(false);
        });
    }
}

bool OpenGLView::isAnimating() const { return m_animating; }

// Reads and clears the flag without telling the application; a stopAnimation that follows then
// only stops the frames.
bool OpenGLView::takeAnimating()
{
    const bool animating = m_animating;
    m_animating = false;
    return animating;
}

} // namespace shell
