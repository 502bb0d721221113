#include "platform/MessageBox.h"

#include <gtest/gtest.h>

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

TEST(MessageBoxTest, NoButtonsAnswersMinusOne)
{
    EXPECT_EQ(platform::MessageBox::show("t", "x", {}, 0), -1);
}

} // namespace
