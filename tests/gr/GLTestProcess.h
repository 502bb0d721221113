#pragma once

// What the GL test programs of both back ends share: the one window each program
// keeps, and reruns of the current test in a child process with its own environment.

#include "platform/GLWindow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gltest
{

// Made and made current on first use, and never destroyed: closing the display would
// unload Mesa's driver before the leak checker of the sanitizer build runs, and the
// driver's own allocations would then be reported without the module names that
// tests/lsan.supp matches.
inline platform::GLWindow& keptWindow(const char* title)
{
    static platform::GLWindow* s_window = nullptr;
    if (!s_window) {
        platform::GLWindow::Config config;
        config.title = title;
        config.width = 96;
        config.height = 64;
        config.resizable = false;
        s_window = new platform::GLWindow(config);
        s_window->makeCurrent();
    }
    return *s_window;
}

// The role a child was started with through the variable, or null in the parent.
inline const char* childRole(const char* variable)
{
    return std::getenv(variable);
}

inline void reportToParent(const std::string& result)
{
    std::printf("CHILD-RESULT: %s\n", result.c_str());
    std::fflush(stdout);
}

// Runs the current test again in a child with the environment assignments and
// variable=role; the text the child printed after "CHILD-RESULT: ", or a text starting
// "NO RESULT" with the child's whole output when it printed none or failed.
inline std::string runChild(const char* variable, const std::string& role, const std::string& environment)
{
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
        return "NO RESULT: /proc/self/exe unreadable";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string command = "env " + environment + " " + variable + "=" + role + " '" +
        std::string(exe, size_t(n)) + "' --gtest_filter=" + info->test_suite_name() + "." + info->name() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "NO RESULT: popen failed";
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    const std::string marker = "CHILD-RESULT: ";
    const size_t at = output.find(marker);
    if (at == std::string::npos || status != 0)
        return "NO RESULT (status " + std::to_string(status) + "): " + output;
    const size_t begin = at + marker.size();
    const size_t end = output.find('\n', begin);
    return output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

} // namespace gltest
