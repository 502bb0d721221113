#include "shell/AppDelegate.h"

#include "gr/GraphicsException.h"
#include "io/LoadingFile.h"
#include "io/detail.h"
#include "lang/Exception.h"
#include "lang/StopRequest.h"
#include "lang/String.h"
#include "lang/System.h"
#include "lang/log.h"
#include "pf/AlertBox.h"
#include "shell/AppDataFolder.h"
#include "shell/DesktopOSInterface.h"
#include "shell/OpenGLView.h"
#include "shell/StartUpSignals.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

namespace shell
{

namespace
{

using platform::WindowEvent;

void logError(const std::string& title, const std::string& text)
{
    lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::ERROR, "%s: %s", title.c_str(), text.c_str());
}

} // namespace

AppDelegate::AppDelegate(Platform& platform, Game game, ShellPaths paths)
    : m_platform(platform),
      m_game(std::move(game)),
      m_paths(std::move(paths)),
      m_clock(&lang::System::currentTimeMicros),
      m_mainThread(std::this_thread::get_id())
{
}

AppDelegate::~AppDelegate() { shutdown(); }

framework::OSInterface* AppDelegate::getOSInterface() const { return m_os.get(); }

int AppDelegate::run()
{
    if (start()) {
        // The launch makes the application active once; later the window's
        // focus decides.
        becomeActive();
        while (!runPosted()) {
            WindowEvent event;
            if (m_platform.waitEvent(event, 250))
                handleEvent(event);
        }
    }
    shutdown();
    // A failure of the shutdown's own entries.
    showFailure();
    return exitCode();
}

bool AppDelegate::start()
{
    bool started = false;
    {
        StartUpSignals signals;
        started = enter([this] { startUp(); }, "Error while initializing");
    }
    // Read once the window system's handlers are back: a signal from now on
    // is a quit event of the loop.
    const int stopSignal = lang::StopRequest::signal();
    lang::StopRequest::clear();
    if (started && stopSignal != 0) {
        // Nothing was stopped half-way: every save was read, and the run
        // ends as after a close.
        lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::WARNING,
                       "%s during the start-up: the run ends as after a close",
                       lang::StopRequest::signalName(stopSignal).c_str());
        terminate(0);
        started = false;
    }
    if (started)
        return true;
    showFailure();
    return false;
}

void AppDelegate::startUp()
{
    m_platform.setDisplayLost([this] { displayLost(); });
    // Without it every file would fail on its own: say the one cause instead.
    std::error_code error;
    if (!m_paths.bundleRoot.empty() && !std::filesystem::is_directory(m_paths.bundleRoot, error))
        throw lang::Exception(lang::Format("The game's content folder {0} is missing or not a folder: the game reads "
                                           "its content from the folder \"content\" beside its executable",
                                           m_paths.bundleRoot));
    io::detail::setBundlePath(m_paths.bundleRoot);
    if (m_game.preload)
        m_game.preload();
    WindowPlacement::Rect& area = m_screenArea;
    if (!m_platform.screenArea(area.x, area.y, area.width, area.height)) {
        // No screen to measure: 80% of this is the minimum window.
        area = WindowPlacement::Rect{0, 0, 1000, 750};
    }
    m_request = WindowPlacement::Request();
    m_placedFrame = WindowPlacement::Frame();
    // Its frame, if a window manager puts one around it, is known once it
    // is shown, or before when the window manager answers the question.
    WindowPlacement placement = WindowPlacement::centred(area, {}, MIN_WIDTH, MIN_HEIGHT);
    m_window = m_platform.createWindow(placement.content.x, placement.content.y, placement.content.width,
                                       placement.content.height);
    m_window->requestFrameExtents();
    WindowPlacement::Frame frame;
    const bool framed = m_window->frameExtents(frame.top, frame.left, frame.bottom, frame.right);
    if (framed)
        placement = WindowPlacement::centred(area, frame, MIN_WIDTH, MIN_HEIGHT);
    const int width = placement.content.width;
    const int height = placement.content.height;
    m_minWidth = placement.minWidth;
    m_minHeight = placement.minHeight;
    m_supportsProperFullscreenMode = true;

    m_view.reset(new OpenGLView(m_platform, *m_window, this));
    m_view->setFullScreen(false);
    if (m_frameStatsInterval > 0)
        m_view->setFrameStats(std::make_unique<FrameStats>(m_frameStatsInterval, FrameStats::systemClocks()));

    m_os.reset(new DesktopOSInterface(*this));

    m_config.width = width;
    m_config.height = height;
    m_config.orientation = gr::Context::ORIENTATION_0;
    if (m_game.configure)
        m_game.configure(m_config, *m_os);

    setUpAppData();
    m_os->captureMouse(m_config.captureMouse);

    withContext([&] {
        m_window->setSwapInterval(1);
        std::string report;
        m_context = gr::gl::createContextFromList(m_config.renderer, m_platform.rendererFactories(), width,
                                                  height, m_config.orientation, [this] { flushBuffer(); }, &report);
        if (!report.empty())
            lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::INFO, "%s", report.c_str());
        m_view->setContext(m_context.get());
        int maxWidth = 0, maxHeight = 0;
        m_window->drawableLimit(maxWidth, maxHeight);
        m_view->setDrawableLimit(maxWidth, maxHeight);
        DisplayLoss::InApplication inApplication(&m_displayLoss);
        if (m_game.init)
            m_app = m_game.init(m_os.get(), m_context.get());
    });

    // Placed last before it is shown: a window system may move a hidden
    // window back where it was asked to be before.
    if (framed)
        place(frame);
    else
        m_window->setMinimumSize(m_minWidth, m_minHeight);
    m_window->show();
    m_placing = true;
    placeForFrame();
    m_window->raise();
    if (m_config.fullscreen)
        m_goFullScreenAfterActive = true;
    // The window manager may have given the window another size than asked.
    m_view->reshape();
}

void AppDelegate::place(const WindowPlacement::Frame& frame)
{
    const WindowPlacement placement = WindowPlacement::place(m_request, m_screenArea, frame, MIN_WIDTH, MIN_HEIGHT);
    m_minWidth = placement.minWidth;
    m_minHeight = placement.minHeight;
    m_window->setMinimumSize(m_minWidth, m_minHeight);
    int width = 0, height = 0;
    m_window->getSize(width, height);
    if (width != placement.content.width || height != placement.content.height)
        m_window->setSize(placement.content.width, placement.content.height);
    m_window->setPosition(placement.content.x, placement.content.y);
    m_placedFrame = frame;
}

void AppDelegate::placeForFrame()
{
    WindowPlacement::Frame frame;
    if (m_isInFullScreenMode || !m_window->frameExtents(frame.top, frame.left, frame.bottom, frame.right) ||
        frame == m_placedFrame)
        return;
    place(frame);
}

void AppDelegate::keepMinimumSize()
{
    // Also in full screen: without a window manager the window keeps its own
    // size there (and with one, full screen is the screen's size).
    if (!m_window)
        return;
    int width = 0, height = 0;
    m_window->getSize(width, height);
    if (width >= m_minWidth && height >= m_minHeight)
        return;
    m_window->setSize(std::max(width, m_minWidth), std::max(height, m_minHeight));
}

void AppDelegate::setUpAppData()
{
    std::string failure;
    const std::string folder =
        AppDataFolder::prepare(m_paths.appDataBase, m_game.identifier, m_config.publisher, m_config.product, &failure);
    if (!folder.empty()) {
        io::detail::setAppdataPath(folder);
        return;
    }
    // Never the working directory instead: the empty root refuses every
    // name, so nothing is read, written or moved aside anywhere.
    io::detail::setAppdataPath(std::string());
    if (m_paths.appDataBase.empty()) {
        lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::ERROR,
                       "No application-data folder: neither XDG_DATA_HOME nor HOME names an absolute folder; the "
                       "game runs without saving");
    } else {
        // Both from the environment: a line end in them stays in the line.
        lang::log::log(
            "Shell", __FILE__, __func__, __LINE__, lang::log::ERROR,
            "Unable to make the application-data folder %s (%s); the game runs without saving",
            lang::string::printable((std::filesystem::path(m_paths.appDataBase) / m_game.identifier).string()).c_str(),
            lang::string::printable(failure).c_str());
    }
}

void AppDelegate::withContext(const std::function<void()>& fn) { m_view->withContext(nullptr, fn); }

void AppDelegate::handleEvent(const WindowEvent& event)
{
    switch (event.type) {
    case WindowEvent::KEY_DOWN:
    case WindowEvent::KEY_UP:
    case WindowEvent::MOUSE_DOWN:
    case WindowEvent::MOUSE_UP:
    case WindowEvent::MOUSE_MOVE:
    case WindowEvent::WHEEL:
    case WindowEvent::TOUCH_DOWN:
    case WindowEvent::TOUCH_MOVE:
    case WindowEvent::TOUCH_UP:
        if (!handleMenuKey(event))
            m_view->handleInput(event);
        break;
    case WindowEvent::FOCUS_GAINED:
        if (!m_active)
            becomeActive();
        break;
    case WindowEvent::HIDDEN:
        // A hidden window is left as one that loses the focus, before the
        // release of a button held in it (given for it, since the real one
        // goes elsewhere) reaches the application: a drag ends there without
        // acting.
    case WindowEvent::FOCUS_LOST:
        if (m_active) {
            resignActive();
            // The frames stopped before one drew what the window was last
            // exposed for (a window manager that ended and gave the window
            // back to the screen, taking the focus with it).
            if (m_exposuresPresented != m_exposures)
                showPicture();
        }
        break;
    case WindowEvent::RESIZED:
    case WindowEvent::EXPOSED:
        ++m_exposures;
        keepMinimumSize();
        // Also on an exposure: a window manager that gives the window the size
        // SDL already reported (a full-screen switch) sends no resize.
        if (!m_view->reshape())
            showPicture();
        break;
    case WindowEvent::SHOWN:
        ++m_exposures;
        // Shown again (a workspace switch, a restore, a window manager that
        // took the window over): an active application goes on with its
        // frames, an inactive one still shows its picture.
        if (m_active && !m_outcome.ending() && !m_view->frames().isRunning() && m_os && !m_os->userDisabledUpdate() &&
            !m_isMiniaturized)
            startUpdate();
        else
            showPicture();
        break;
    case WindowEvent::FRAME:
        // Once: a frame told later (another theme) leaves the window where
        // the player may have put it.
        if (m_placing && !m_isInFullScreenMode) {
            m_placing = false;
            placeForFrame();
        }
        break;
    case WindowEvent::CLOSE:
        windowWillClose();
        terminate(0);
        break;
    case WindowEvent::QUIT:
        terminate(0);
        break;
    default:
        break;
    }
}

bool AppDelegate::handleMenuKey(const WindowEvent& event)
{
    if (event.type != WindowEvent::KEY_DOWN || event.repeat)
        return false;
    const bool alt = (event.modifiers & WindowEvent::MOD_ALT) != 0;
    const int others = event.modifiers & ~WindowEvent::MOD_ALT;
    if (others != 0)
        return false;
    if ((event.character == WindowEvent::CODE_F1 + 10 && !alt) || (event.character == 13 && alt))
        toggleFullScreen();
    else if (event.character == '1' && alt)
        goWindowed1024();
    else if (event.character == '2' && alt)
        goWindowed1280();
    else
        return false;
    return true;
}

void AppDelegate::showPicture()
{
    // Running frames draw it anyway.
    if (m_outcome.ending() || m_view->frames().isRunning())
        return;
    m_view->redraw();
}

void AppDelegate::post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_postLock);
        m_posted.push_back(std::move(task));
    }
    // The wake goes through the display.
    DisplayLoss::InWindowSystem inWindowSystem(&m_displayLoss);
    m_platform.wake();
}

bool AppDelegate::runPosted()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_postLock);
        tasks.swap(m_posted);
    }
    for (const std::function<void()>& task : tasks)
        if (!m_outcome.ending())
            enter(task);
    showFailure();
    return m_outcome.ending();
}

void AppDelegate::terminate(int exitCode)
{
    m_outcome.end(exitCode);
    m_platform.wake();
}

void AppDelegate::failWithCurrentException(const char* title)
{
    try {
        throw;
    } catch (const lang::StoppedException& e) {
        // A stop asked from outside (a signal at start-up) is no failure.
        lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::WARNING,
                       "%s: the start-up ends, writing no save that it has not read",
                       e.getMessage().format().c_str());
        terminate(0);
    } catch (const lang::Exception& e) {
        fail(title, &e);
    } catch (const std::exception& e) {
        // Not one of ours: ends the run without an alert, as any other.
        logError(title, e.what());
        fail(title, nullptr);
    } catch (...) {
        fail(title, nullptr);
    }
}

void AppDelegate::fail(const char* title, const lang::Exception* error)
{
    std::string message = error ? error->getMessage().format() : std::string();
    // The content file whose reading failed, or that was left out before and
    // is why this failed, as the failure carries it.
    const std::string loading = error ? io::LoadingFile::describe(*error) : std::string();
    if (!loading.empty())
        message += "\n\n" + loading;
    m_outcome.fail(title, error ? &message : nullptr);
    logError(title, error ? message : std::string("unknown exception"));
    // From the frame thread this returns at once and the frames end after
    // this one; the alert waits for the main thread.
    if (m_view)
        m_view->frames().stop();
    m_platform.wake();
}

void AppDelegate::windowDestroyed()
{
    if (m_view)
        m_view->frames().stop();
    post([this] {
        windowWillClose();
        terminate(0);
    });
}

void AppDelegate::showFailure()
{
    std::string title, text;
    if (!m_outcome.takeAlert(title, text))
        return;
    pf::AlertBox box;
    box.show(title, text, pf::AlertBox::TYPE_OK, nullptr);
}

void AppDelegate::becomeActive()
{
    if (!m_os)
        return;
    m_active = true;
    if (!m_os->userDisabledUpdate() && !m_isMiniaturized)
        startUpdate();
    m_activatedOnce = true;
    if (m_goFullScreenAfterActive) {
        m_goFullScreenAfterActive = false;
        goFullScreen(true);
    }
}

void AppDelegate::resignActive()
{
    m_active = false;
    if (m_os && !m_os->userDisabledUpdate() && !m_isMiniaturized)
        stopUpdate();
}

void AppDelegate::windowWillClose() { resignActive(); }

void AppDelegate::startUpdate()
{
    m_oldtime = m_clock();
    if (m_view)
        m_view->startAnimation();
}

void AppDelegate::stopUpdate()
{
    if (m_view)
        m_view->stopAnimation();
}

void AppDelegate::update()
{
    const int64_t now = m_clock();
    const int64_t delta = now - m_oldtime;
    m_oldtime = now;
    enter([&] {
        if (m_context && m_context->ready() && m_app) {
            const float h = std::min(std::max(float(delta) * 0.000001f, 0.f), 0.1f);
            m_context->setTime(m_context->time() + h);
            m_app->update(m_isPausedForTransition ? 0.f : h, m_context.get(), 3);
        }
        if (m_app && m_app->quitRequested()) {
            // No frame runs after the one that asked to quit.
            m_view->frames().stop();
            terminate(m_app->exitCode());
        }
    });
}

void AppDelegate::flushBuffer()
{
    if (!m_view)
        return;
    // A picture drawn after the window was exposed reaches it after too.
    const unsigned exposures = m_exposures;
    m_view->present();
    m_exposuresPresented = exposures;
}

void AppDelegate::toggleFullScreen()
{
    if (m_isInFullScreenMode)
        goWindow(true);
    else
        goFullScreen(true);
}

void AppDelegate::goFullScreen(bool)
{
    if (!m_activatedOnce) {
        m_goFullScreenAfterActive = true;
        return;
    }
    if (m_isInFullScreenMode || !m_window)
        return;
    // Once per switch, whoever asked for it (the game or the player's keys);
    // a window manager's own change does not come this way.
    lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::INFO, "Full screen on asked");
    m_window->getSize(m_windowedWidth, m_windowedHeight);
    // Frames during the switch get dt 0.
    m_isPausedForTransition = true;
    m_isInFullScreenMode = true;
    if (!m_window->setFullscreen(true)) {
        lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::WARNING, "Full screen refused");
        m_isInFullScreenMode = false;
    }
    m_isPausedForTransition = false;
    m_view->reshape();
}

void AppDelegate::goWindowed(float width, float height, bool)
{
    if (!m_activatedOnce) {
        m_goFullScreenAfterActive = false;
        return;
    }
    if (!m_isInFullScreenMode || !m_window)
        return;
    lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::INFO, "Full screen off asked");
    m_isPausedForTransition = true;
    m_window->setFullscreen(false);
    m_isInFullScreenMode = false;
    m_isPausedForTransition = false;
    if (width > 0 && height > 0) {
        // Placed as the start-up window is: on the work area as it is now
        // (a panel may have come meanwhile), with the frame known from
        // before full screen, and again for the one told next.
        m_request = WindowPlacement::Request{int(width), int(height)};
        WindowPlacement::Rect area;
        if (m_platform.screenArea(area.x, area.y, area.width, area.height))
            m_screenArea = area;
        WindowPlacement::Frame frame;
        m_window->frameExtents(frame.top, frame.left, frame.bottom, frame.right);
        place(frame);
        m_placing = true;
    } else {
        if (m_windowedWidth > 0 && m_windowedHeight > 0)
            m_window->setSize(m_windowedWidth, m_windowedHeight);
        // A frame told only while in full screen.
        if (m_placing)
            placeForFrame();
    }
    enter([this] {
        withContext([this] {
            int w = 0, h = 0;
            m_window->getDrawableSize(w, h);
            DisplayLoss::InApplication inApplication(&m_displayLoss);
            m_os->setResolution(w, h);
        });
    });
}

void AppDelegate::releaseApplication()
{
    // The application goes even without its context (a window that another
    // program destroyed): its destructor writes the saves. GL calls without a
    // current context do nothing.
    m_view->withContextOrWithout(
        [this] {
            DisplayLoss::InApplication inApplication(&m_displayLoss);
            if (m_app) {
                m_app = nullptr;
                framework::App::deleteApp();
            }
            m_view->setContext(nullptr);
            m_context = nullptr;
        },
        [](const lang::Exception& e) {
            lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::WARNING,
                           "Releasing the application without its context: %s", e.getMessage().format().c_str());
        });
}

void AppDelegate::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    if (m_view) {
        if (m_os && !m_os->userDisabledUpdate() && !m_isMiniaturized)
            stopUpdate();
        // Whatever the state, no frame may run past this point.
        m_view->frames().stop();
    }
    if (m_window && m_view && (m_app || m_context))
        enter([this] { releaseApplication(); });
    if (m_os && m_os->isMouseCaptured())
        m_platform.setRelativeMouse(false);
    m_os.reset();
    m_view.reset();
    m_window.reset();
    // A loss of the display from now on (the session's own end) ends the
    // process with the run's exit code: nothing of the run is left to save.
    const int code = exitCode();
    m_platform.setDisplayLost([code] {
        std::fflush(nullptr);
        _exit(code);
    });
}

void AppDelegate::displayLost()
{
    m_displayLoss.lost([this] { return endAfterDisplayLost(); });
}

int AppDelegate::endAfterDisplayLost()
{
    // Not through enter and fail: they stop the frames and wake the event
    // loop, which wait for threads that are stuck in the display for good.
    lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::WARNING,
                   "The connection to the display was lost: the run ends as after a close");
    // Before the application exists there is no game to end well.
    m_outcome.end(m_app || m_shutDown ? 0 : 1);
    DisplayLoss::InApplication inApplication(&m_displayLoss);
    // A failure is logged and sets the exit code; the end goes on.
    const auto guarded = [this](const auto& body) {
        std::string message;
        try {
            body();
            return;
        } catch (const lang::Exception& e) {
            message = e.getMessage().format();
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "unknown exception";
        }
        logError("Error!", message);
        m_outcome.fail("Error!", &message);
    };
    if (m_app && m_view && m_view->takeAnimating()) {
        guarded([this] {
            m_app->activate(false);
            m_app->activateAudio(false);
        });
    }
    if (m_app) {
        guarded([this] {
            m_app = nullptr;
            framework::App::deleteApp();
        });
    }
    return exitCode();
}

} // namespace shell
