#include "platform/Process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace
{

// The SigIgn mask of a /proc status text in file; all bits set when the file
// says none.
unsigned long long ignoredSignals(const std::filesystem::path& file)
{
    std::ifstream in(file);
    for (std::string name, value; in >> name;) {
        if (name == "SigIgn:" && in >> value)
            return std::strtoull(value.c_str(), nullptr, 16);
    }
    return ~0ull;
}

// The game ignores SIGPIPE and SIGXFSZ; a program it starts (a browser for a
// link) must not inherit that. In a child process, whose signal setting is
// its own.
TEST(ProcessTest, ProgramsStartedAfterIgnoringBrokenPipesGetTheDefaultBack)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tumble-sigign-" + std::to_string(getpid()));
    std::filesystem::remove(file);
    const auto run = [&file] {
        platform::Process::ignoreBrokenPipes();
        platform::Process::ignoreFileSizeLimit();
        const unsigned long long both = (1ull << (SIGPIPE - 1)) | (1ull << (SIGXFSZ - 1));
        if ((ignoredSignals("/proc/self/status") & both) != both)
            _exit(5);
        const std::string command =
            "grep SigIgn /proc/self/status > '" + file.string() + ".part' && mv '" + file.string() + ".part' '" +
            file.string() + "'";
        if (!platform::Process::spawnDetached("sh", {"-c", command}))
            _exit(2);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(file)) {
            if (std::chrono::steady_clock::now() > deadline)
                _exit(3);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        _exit(ignoredSignals(file) & both ? 4 : 0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    std::filesystem::remove(file);
}

} // namespace
