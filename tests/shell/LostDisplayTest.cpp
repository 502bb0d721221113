// The shell's end of a run whose display went away: as after a close, the
// application told it is inactive and then deleted (which writes the
// saves), and the process ends with the run's exit code, wherever the loss
// was found. lost never returns: each case runs in a child process, which
// prints what the application saw before it ends.

#include "ShellFixture.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace shelltest;

namespace
{

class LostDisplay : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // A running shell whose end prints the application's calls since now.
    void runningAndRecorded()
    {
        running();
        shell->displayLoss()->setExit([this](int exitCode) {
            for (const std::string& line : log.lines())
                std::fprintf(stderr, "%s;", line.c_str());
            std::fflush(stderr);
            _exit(exitCode);
        });
    }
};

} // namespace

TEST_F(LostDisplay, FoundByTheMainThreadTheRunEndsAsAClose)
{
    const auto run = [this] {
        runningAndRecorded();
        platform.displayLost();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "^activate 0;activateAudio 0;~App;$");
}

// The swap of a frame, inside the application's update, finds it.
TEST_F(LostDisplay, FoundInAFrameTheRunEndsAsAClose)
{
    const auto run = [this] {
        runningAndRecorded();
        app->onUpdate = [this](float, int) { platform.displayLost(); };
        frame();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "^update [0-9.e-]+ 3;activate 0;activateAudio 0;~App;$");
}

TEST_F(LostDisplay, AfterTheGameAskedToQuitItsExitCodeStays)
{
    const auto run = [this] {
        runningAndRecorded();
        app->quitInUpdate = true;
        frame();
        platform.displayLost();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(7), "activate 0;activateAudio 0;~App;$");
}

// As at a close, a script error in gamePaused fails the run, and the
// application is still deleted.
TEST_F(LostDisplay, AFailedDeactivationEndsWithOneAndStillDeletesTheApplication)
{
    const auto run = [this] {
        runningAndRecorded();
        app->onActivate = [](bool active) {
            if (!active)
                throw lang::Exception(lang::Format("gamePaused failed"));
        };
        platform.displayLost();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "activate 0;~App;$");
}

// Lost after the shutdown: nothing is left to save; the run's code stands.
TEST_F(LostDisplay, AfterTheShutdownTheRunsExitCodeStands)
{
    const auto run = [this] {
        running();
        app->quitInUpdate = true;
        frame();
        shell->shutdown();
        platform.displayLost();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(7), "");
}

// The driver measures the drawable at a frame's first drawing: a question to
// the display that, once the display is lost, waits for good for the thread
// that found the loss. Asked before the frame's game code, a frame thread
// stuck there does not hold the end back: the run ends as a close, with the
// saves, long before the wait's limit.
TEST_F(LostDisplay, AFrameStuckInTheDriversQuestionToTheDisplayLetsTheEndRun)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto run = [&] {
        platform.frameRate = 60;
        make();
        ASSERT_TRUE(shell->start());
        shell->displayLoss()->setWaitLimit(std::chrono::seconds(120));
        shell->displayLoss()->setExit([this](int exitCode) {
            for (const std::string& line : log.lines())
                std::fprintf(stderr, "%s;", line.c_str());
            std::fflush(stderr);
            _exit(exitCode);
        });
        log.clear();
        shell->becomeActive();
        platform.window->prepareNeverReturns = true;
        if (!eventually([this] { return platform.window->stuckInPrepare.load(); }))
            _exit(4);
        platform.displayLost();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                "^activate 1;activateAudio 1;(mouseMove [0-9-]+,[0-9-]+;|update [0-9.e-]+ [0-9]+;)*activate 0;"
                "activateAudio 0;~App;$");
}

// A frame whose update goes on past the wait (a script in an endless loop)
// on the real frame thread: the main thread, which found the loss, runs no
// game code beside it (neither gamePaused nor the application's deletion,
// which writes the saves), and the run ends with exit code 1, the saves on
// disk as they were.
TEST_F(LostDisplay, AFrameThatOutlastsTheWaitEndsTheRunWithoutGameCodeOrSaves)
{
    // Forked as it stands, the child writes into this test's folder; its
    // threads are its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::filesystem::path save = root / "data" / "tumble" / "settings.lua";
    const auto overwrite = [save] { std::ofstream(save) << "written at the end"; };
    const auto run = [&] {
        platform.frameRate = 60;
        make();
        ASSERT_TRUE(shell->start());
        std::ofstream(save) << "saved before";
        std::atomic<bool> updating{false};
        app->onUpdate = [&updating](float, int) {
            updating = true;
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        };
        app->onActivate = [&overwrite](bool active) {
            if (!active)
                overwrite();
        };
        app->onDelete = overwrite;
        shell->displayLoss()->setWaitLimit(std::chrono::milliseconds(200));
        shell->displayLoss()->setExit([this](int exitCode) {
            for (const std::string& line : log.lines())
                std::fprintf(stderr, "%s;", line.c_str());
            std::fflush(stderr);
            _exit(exitCode);
        });
        log.clear();
        shell->becomeActive();
        if (!eventually([&updating] { return updating.load(); }))
            _exit(4);
        platform.displayLost();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
                "^activate 1;activateAudio 1;(mouseMove [0-9-]+,[0-9-]+;)?update [0-9.e-]+ 3;$");
    std::ifstream in(save);
    EXPECT_EQ("saved before", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}
