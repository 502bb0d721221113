#include "platform/MessageBox.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Without any display a box cannot be shown: show must answer -1 at once
// (the caller then takes the default button) instead of hanging or crashing.
// Runs in a child process so that the display variables stay untouched here.
TEST(MessageBoxTest, WithoutADisplayAnswersMinusOne)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        unsetenv("TUMBLE_NO_MESSAGE_BOXES");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
        const int pressed = platform::MessageBox::show("Error!", "no display", {"Ok", "Cancel"}, 1);
        _exit(pressed == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Test runs set TUMBLE_NO_MESSAGE_BOXES: then no box is shown even on a display
// that could show one, and show answers -1 at once. A box shown by mistake would
// wait for a person: the child is killed after a generous deadline.
TEST(MessageBoxTest, WithTheNoBoxesVariableAnswersMinusOneAtOnce)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TUMBLE_NO_MESSAGE_BOXES", "1", 1);
        const int pressed = platform::MessageBox::show("Error!", "not shown", {"Ok", "Cancel"}, 1);
        _exit(pressed == -1 ? 0 : 1);
    }
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; waited < 600 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++waited)
        usleep(100000);
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "a message box was shown and waited for a person";
    }
    ASSERT_EQ(done, pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(MessageBoxTest, NoButtonsAnswersMinusOne)
{
    EXPECT_EQ(platform::MessageBox::show("t", "x", {}, 0), -1);
}

// The fallback prints to standard error; with its reader gone (SIGPIPE
// ignored, as the executable runs) show still answers -1 and the process goes
// on.
TEST(MessageBoxTest, WithStandardErrorClosedTheFallbackStillAnswers)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        platform::Process::ignoreBrokenPipes();
        setenv("TUMBLE_NO_MESSAGE_BOXES", "1", 1);
        int fds[2];
        if (pipe(fds) != 0)
            _exit(2);
        close(fds[0]);
        dup2(fds[1], 2);
        const int pressed = platform::MessageBox::show("Error!", "nobody reads this", {"Ok"}, 0);
        _exit(pressed == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
