#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

// The game executable started where there is no display: one line on
// standard error that says so, and an exit code that is not 0.
TEST(Executable, WithoutADisplaySaysSoOnStandardErrorAndFails)
{
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") + TUMBLE_EXECUTABLE +
                                "' 2>&1 >/dev/null </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string errors;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof(buffer), pipe))
        errors.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_NE(0, WEXITSTATUS(status));
    EXPECT_NE(std::string::npos, errors.find("no display")) << errors;
}
