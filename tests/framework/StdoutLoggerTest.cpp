#include "framework/StdoutLogger.h"

#include "lang/log.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace
{

std::string printed(const char* tag, const char* file, int priority, const char* message)
{
    framework::StdoutLogger logger;
    testing::internal::CaptureStdout();
    lang::log::log(tag, file, "function", 12, priority, "%s", message);
    return testing::internal::GetCapturedStdout();
}

TEST(StdoutLoggerTest, PrintsOneOfThreeForms)
{
    struct Case
    {
        const char* tag;
        const char* file;
        int priority;
        const char* message;
        const char* expected;
    };
    const Case cases[] = {
        {"GL", "a.cpp", lang::log::WARNING, "shader failed", "[WARNING] (GL): shader failed\n"},
        // Priority 3 with an empty tag: INFO in square brackets, a colon, a
        // blank, the message and a newline.
        {"", "a.cpp", 3, "hello", "[INFO]: hello\n"},
        // The newline is added whatever the message ends in, so a message
        // that ends its own line is followed by a blank one.
        {"", "a.cpp", 3, "Unable to load lua file highscores.lua\n", "[INFO]: Unable to load lua file highscores.lua\n\n"},
        {"", "a.cpp", lang::log::ERROR, "two\n", "[ERROR]: two\n\n"},
        {"Level", "a.cpp", lang::log::INFO, "Loading blocks...\n", "[INFO] (Level): Loading blocks...\n\n"},
        {"", "a.cpp", lang::log::INFO, "a\n\n", "[INFO]: a\n\n\n"},
        {"", "a.cpp", 9, "odd", "[UNKNOWN]: odd\n"},
        {"Audio", "a.cpp", lang::log::VERBOSE, "", "[VERBOSE] (Audio): \n"},
        // No source file: the bare message, nothing added, tag ignored.
        {"", nullptr, lang::log::INFO, "print output", "print output"},
        {"Tag", nullptr, lang::log::DEBUG, "line\n", "line\n"},
        // Text that looks like a format reaches the output unchanged.
        {"", "a.cpp", lang::log::INFO, "100% %s %d", "[INFO]: 100% %s %d\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printed(c.tag, c.file, c.priority, c.message), c.expected) << c.message;
}

TEST(StdoutLoggerTest, RegisteredOnlyWhileAlive)
{
    {
        framework::StdoutLogger logger;
        EXPECT_GT(lang::log::formatBufferSize(), 0u);
    }
    EXPECT_EQ(lang::log::formatBufferSize(), 0u);
    testing::internal::CaptureStdout();
    lang::log::log("", "a.cpp", "f", 1, lang::log::INFO, "%s", "dropped");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// With SIGPIPE ignored, as the executable runs, a log whose reader has gone
// (the output piped into a program that ended) loses only its lines: the
// process goes on, the stream is not left failed, and once the output works
// again the next event comes out whole. In a child process, which owns its
// standard output.
TEST(StdoutLoggerTest, AClosedStandardOutputDropsTheEventsAndTheRunGoesOn)
{
    const auto run = [] {
        platform::Process::ignoreBrokenPipes();
        int closed[2], working[2];
        if (pipe(closed) != 0 || pipe(working) != 0)
            _exit(2);
        close(closed[0]);
        dup2(closed[1], 1);
        framework::StdoutLogger logger;
        // More than the stream's buffer holds.
        const std::string line(1000, 'x');
        for (int i = 0; i < 100; ++i)
            lang::log::log("Shell", "a.cpp", "f", 1, lang::log::INFO, "%s", line.c_str());
        if (std::ferror(stdout))
            _exit(3);
        dup2(working[1], 1);
        lang::log::log("Shell", "a.cpp", "f", 1, lang::log::INFO, "%s", "after");
        char got[64] = {};
        const ssize_t n = read(working[0], got, sizeof(got) - 1);
        _exit(n > 0 && std::string(got, size_t(n)) == "[INFO] (Shell): after\n" ? 0 : 4);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

} // namespace
