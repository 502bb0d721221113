// The game executable with its output piped into a reader that goes away
// (`tumble | head`, the terminal of a session that ended): from then on its
// log's writes fail, quietly, and the run goes on to its usual end, the saves
// written and exit code 0, not to a death by SIGPIPE.
// Nor does a start with its standard streams closed hang or lose the saves.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros (None, Bool, Status) break the headers
// above.
#include "GameProcess.h"

using namespace shelltest;

namespace
{

// Reads the pipe until text has come; false when its end (the game ended)
// or the deadline came first.
bool readUntil(int fd, const std::string& text, std::string& read)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    char buffer[4096];
    while (read.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready = {fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0)
            return false;
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        read.append(buffer, size_t(n));
    }
    return true;
}

} // namespace

TEST(ExecutableOutput, AReaderThatGoesAwayCostsOnlyTheLog)
{
    const struct
    {
        const char* name;
        // The reader goes before the game writes (`tumble | true`), and the
        // run ends by SIGINT (Control-C) once the window shows; or it goes
        // after the first frame, and the X server goes away (a log-out),
        // which the game logs before it saves.
        bool readFirstFrame;
    } cases[] = {{"gone at once, ended by SIGINT", false}, {"gone after the first frame, the display lost", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnXServer server;
        ASSERT_FALSE(server.display().empty()) << "no Xvfb";
        // Close-on-exec: the game keeps only the end it writes to.
        int fds[2];
        ASSERT_EQ(0, pipe2(fds, O_CLOEXEC));
        if (!c.readFirstFrame)
            close(fds[0]);
        GameProcess game(c.readFirstFrame ? "closed-output-lost" : "closed-output-sigint");
        game.outputInto(fds[1]);
        ASSERT_TRUE(game.start(server.display()));
        close(fds[1]);
        std::string read;
        if (c.readFirstFrame) {
            const bool running = readUntil(fds[0], "First frame presented", read);
            close(fds[0]);
            ASSERT_TRUE(running) << read;
            server.stop();
        } else {
            // Its OpenGL context, whose making is logged, is there before it.
            Display* display = XOpenDisplay(server.display().c_str());
            ASSERT_NE(nullptr, display);
            const ::Window window = game.waitForWindow(display);
            XCloseDisplay(display);
            ASSERT_NE(0u, window) << "the game ended or showed no window within 60 s";
            kill(game.pid(), SIGINT);
        }
        EXPECT_EQ(0, game.exitStatus()) << read;
        EXPECT_TRUE(game.saved("settings.lua"));
        EXPECT_TRUE(game.saved("bi_data.lua"));
    }
}

// Started with standard output, error or input closed (`tumble >&-`, as some
// launchers do), the game does not write its log into whatever it opens
// next (the display connection, which then never answers): it shows its
// window, ends on SIGTERM with exit code 0 and saves.
TEST(ExecutableOutput, ClosedStandardStreamsNeitherHangTheStartNorCostTheSaves)
{
    const struct
    {
        const char* name;
        std::vector<int> closed;
    } cases[] = {{"standard output closed", {1}},
                 {"standard error closed", {2}},
                 {"all three closed", {0, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnXServer server;
        ASSERT_FALSE(server.display().empty()) << "no Xvfb";
        GameProcess game("closed-streams");
        game.closeStandard(c.closed);
        ASSERT_TRUE(game.start(server.display()));
        Display* display = XOpenDisplay(server.display().c_str());
        ASSERT_NE(nullptr, display);
        const ::Window window = game.waitForWindow(display);
        XCloseDisplay(display);
        EXPECT_NE(0u, window) << "the game ended or showed no window within 60 s\n" << game.output();
        kill(game.pid(), SIGTERM);
        EXPECT_EQ(0, game.exitStatus()) << game.output();
        EXPECT_TRUE(game.saved("settings.lua"));
        EXPECT_TRUE(game.saved("bi_data.lua"));
    }
}
