// The game executable and the display it shares with every other program of
// the desktop: it never holds the display server while it draws, so that a
// game stopped anywhere (Control-Z, a debugger, SIGSTOP) leaves the others
// answered; and a display that cannot give it OpenGL, or goes away while the
// window is made, ends the run with a message of its own, not through Xlib's
// handler or a crash in the driver.

#include "XCallReports.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros (None, Bool, Status) break the headers
// above.
#include "GameProcess.h"

using namespace shelltest;

namespace
{

// Whether another client of the display gets an answer within the deadline
// while the game is stopped in the call it reported; then the game goes on.
// The client's round trip may still wait then (the server held by the game),
// until the game gets past the calls it makes meanwhile.
bool answeredWhileStopped(Display* display, pid_t game, XCallPipe& calls, std::chrono::seconds deadline)
{
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::thread probe([&] {
        XNoOp(display);
        XSync(display, False);
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        changed.notify_all();
    });
    bool inTime = false;
    {
        std::unique_lock<std::mutex> guard(lock);
        inTime = changed.wait_for(guard, deadline, [&] { return done; });
    }
    kill(game, SIGCONT);
    calls.answer();
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (done)
                break;
        }
        if (calls.next(std::chrono::milliseconds(100)))
            calls.answer();
    }
    probe.join();
    return inTime;
}

} // namespace

// Each frame of the old drawable check grabbed the server around its
// question; a desktop with the game running must not be held at all.
TEST(ExecutableDisplay, ManyFramesDrawnWithoutHoldingTheServer)
{
    OwnXServer server;
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    GameProcess game("grabs");
    XCallLog calls("grabs");
    ASSERT_TRUE(game.start(server.display(), calls.env()));
    ASSERT_TRUE(game.waitForOutput("First frame presented")) << game.output();
    // A frame's swap puts its image on the server.
    ASSERT_TRUE(calls.waitForCount("ps", 300, std::chrono::seconds(120))) << "no 300 frames within 120 s\n"
                                                                        << game.output();
    kill(game.pid(), SIGTERM);
    EXPECT_EQ(0, game.exitStatus()) << game.output();
    EXPECT_EQ(0u, calls.count("G")) << calls.count("ps") << " frames";
    // Nor does it ask the server anything of its own per frame: the
    // window's size comes with its events (the driver still measures its
    // drawable each frame).
    EXPECT_LT(calls.count("o"), 40u) << calls.count("g") << " geometry, " << calls.count("a") << " attribute and "
                                     << calls.count("y") << " sync round trips over " << calls.count("ps")
                                     << " frames";
}

// Stopped inside one of its X calls, picked at random among all it makes
// from the start on (window, context, frames, swaps), the game leaves another
// client of its display answered each time.
TEST(ExecutableDisplay, AGameStoppedAtAnyOfItsCallsLeavesTheDisplayAnswering)
{
    OwnXServer server;
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    Display* other = XOpenDisplay(server.display().c_str());
    ASSERT_NE(nullptr, other);
    XCallPipe calls;
    GameProcess game("stops");
    ASSERT_TRUE(game.start(server.display(), calls.env()));
    calls.started();
    std::mt19937 random(20261217);
    int stops = 0, reports = 0;
    while (stops < 100) {
        const char letter = calls.next();
        ASSERT_NE(0, letter) << "the game ended or made no X call within 60 s\n" << game.output();
        ++reports;
        if (random() % 3 == 0) {
            kill(game.pid(), SIGSTOP);
            int status = 0;
            ASSERT_EQ(game.pid(), waitpid(game.pid(), &status, WUNTRACED));
            ASSERT_TRUE(WIFSTOPPED(status));
            const bool inTime = answeredWhileStopped(other, game.pid(), calls, std::chrono::seconds(10));
            ASSERT_TRUE(inTime) << "no answer within 10 s with the game stopped after its X call " << reports << " ("
                                << letter << ")";
            ++stops;
        } else {
            calls.answer();
        }
    }
    kill(game.pid(), SIGTERM);
    // The calls of its end go on too.
    std::thread answering([&] {
        while (calls.next())
            calls.answer();
    });
    EXPECT_EQ(0, game.exitStatus()) << game.output();
    answering.join();
    XCloseDisplay(other);
}

// The display goes away at each X call the game makes up to its first frame,
// the window and its OpenGL context being made meanwhile (the driver reads
// replies that then come back empty): each time the run ends with a message
// and exit code 0 or 1, never by a signal.
TEST(ExecutableDisplay, ADisplayLostWhileTheWindowIsMadeEndsTheRunWithAMessage)
{
    // How many calls come before the first frame's swap.
    size_t before = 0;
    {
        OwnXServer server;
        ASSERT_FALSE(server.display().empty()) << "no Xvfb";
        XCallPipe calls;
        GameProcess game("early-count");
        ASSERT_TRUE(game.start(server.display(), calls.env()));
        calls.started();
        for (char letter = calls.next(); letter && letter != 'p' && letter != 's'; letter = calls.next()) {
            ++before;
            calls.answer();
        }
        ASSERT_GT(before, 0u) << game.output();
    }
    for (size_t at = 1; at <= before + 1; ++at) {
        SCOPED_TRACE("the display lost at X call " + std::to_string(at));
        OwnXServer server;
        ASSERT_FALSE(server.display().empty()) << "no Xvfb";
        XCallPipe calls;
        GameProcess game("early-" + std::to_string(at));
        ASSERT_TRUE(game.start(server.display(), calls.env()));
        calls.started();
        size_t made = 0;
        for (char letter = calls.next(); letter; letter = calls.next()) {
            if (++made == at)
                server.stop();
            calls.answer();
        }
        const int status = game.exitStatus();
        const std::string output = game.output();
        EXPECT_TRUE(status == 0 || status == 1) << "exit status " << status << "\n" << output;
        EXPECT_TRUE(output.find("connection to the display was lost") != std::string::npos ||
                    output.find("no display to open the window on") != std::string::npos)
            << output;
    }
}

// A display whose OpenGL driver the game cannot load (here: not found on
// the game's side, so that the server is asked for a context it refuses),
// or that offers no OpenGL at all (no GLX, so no pixel format either: said
// first, in the words of the view).
TEST(ExecutableDisplay, WithoutAnOpenGLDriverTheGameSaysSoInALineOfItsOwn)
{
    const struct
    {
        const char* name;
        std::vector<std::string> serverArguments;
        std::map<std::string, std::string> env;
        bool pixelFormat;
        const char* reason;
    } cases[] = {
        {"no driver on the game's side", {}, {{"LIBGL_DRIVERS_PATH", "/nonexistent"}}, true,
         "Error while initializing: OpenGL 2 could not be had"},
        {"a display without GLX", {"-extension", "GLX"}, {}, false,
         "Error while initializing: OpenGL 2 could not be had: the display has no GLX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnXServer server("1024x768x24", c.serverArguments);
        ASSERT_FALSE(server.display().empty()) << "no Xvfb";
        GameProcess game("no-driver");
        ASSERT_TRUE(game.start(server.display(), c.env));
        EXPECT_EQ(1, game.exitStatus()) << game.output();
        const std::string output = game.output();
        // In the log, and in the alert (here on standard error).
        const size_t reason = output.find(c.reason);
        EXPECT_NE(std::string::npos, reason) << output;
        const size_t noFormat = output.find("[ERROR] (Shell): No OpenGL pixel format\n");
        if (c.pixelFormat) {
            EXPECT_EQ(std::string::npos, noFormat) << output;
        } else {
            EXPECT_LT(noFormat, reason) << output;
        }
        EXPECT_EQ(std::string::npos, output.find("X Error of failed request")) << output;
    }
}
