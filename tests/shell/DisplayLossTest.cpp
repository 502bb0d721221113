// The end of a run that lost its display. lost never returns: each case runs
// in a child process and is judged by its exit code.

#include "shell/DisplayLoss.h"

#include "lang/log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using shell::DisplayLoss;

namespace
{

class DisplayLossTest : public ::testing::Test
{
protected:
    // The cases start threads of their own in the child.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

const int WRONG = 3;
const int TIMED_OUT = 4;

// Errors logged in the child, for the parent to match.
class ErrorsToStderr : public lang::log::Listener
{
public:
    ErrorsToStderr() { lang::log::addListener(this); }
    ~ErrorsToStderr() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& event) override
    {
        if (event.priority == lang::log::ERROR)
            std::fprintf(stderr, "ERROR: %s\n", event.message.c_str());
    }
};

// Waits in the child; what never comes ends it with its own code rather
// than hanging the test.
template <class Pred> void waitFor(Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            std::_Exit(TIMED_OUT);
        std::this_thread::yield();
    }
}

} // namespace

TEST_F(DisplayLossTest, TheEndWaitsUntilNoOtherThreadRunsTheApplication)
{
    const auto run = [] {
        DisplayLoss loss;
        std::atomic<bool> inside{false}, left{false};
        std::thread game([&] {
            DisplayLoss::InApplication inApplication(&loss);
            inside = true;
            // Goes on with its frame while the end waits.
            waitFor([&] { return loss.isLost(); });
            left = true;
        });
        game.detach();
        waitFor([&] { return inside.load(); });
        loss.lost([&] { return left ? 0 : WRONG; });
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(DisplayLossTest, AThreadThatComesToTheApplicationAfterTheLossNeverRunsIt)
{
    const auto run = [] {
        DisplayLoss loss;
        std::atomic<bool> coming{false}, ran{false};
        std::thread game([&] {
            waitFor([&] { return loss.isLost(); });
            coming = true;
            DisplayLoss::InApplication inApplication(&loss);
            ran = true;
        });
        game.detach();
        loss.lost([&] {
            waitFor([&] { return coming.load(); });
            // Not a wait for an event: time for it to run, had it gone on.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return ran ? WRONG : 0;
        });
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// The window system's call may never return (the connection is held by the
// thread that found the loss); coming back from it, the thread goes no
// further into the application.
TEST_F(DisplayLossTest, AThreadInACallOfTheWindowSystemIsNotWaitedForAndGoesNoFurther)
{
    const auto run = [] {
        DisplayLoss loss;
        loss.setWaitLimit(std::chrono::seconds(60));
        std::atomic<int> calling{0};
        std::atomic<bool> back{false}, wentOn{false};
        std::thread stuck([&] {
            DisplayLoss::InApplication inApplication(&loss);
            DisplayLoss::InWindowSystem inWindowSystem(&loss);
            ++calling;
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        });
        std::thread returning([&] {
            DisplayLoss::InApplication inApplication(&loss);
            {
                DisplayLoss::InWindowSystem inWindowSystem(&loss);
                ++calling;
                waitFor([&] { return loss.isLost(); });
                back = true;
            }
            wentOn = true;
        });
        stuck.detach();
        returning.detach();
        waitFor([&] { return calling == 2; });
        const auto start = std::chrono::steady_clock::now();
        loss.lost([&] {
            waitFor([&] { return back.load(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const bool waited = std::chrono::steady_clock::now() - start > std::chrono::seconds(30);
            return waited || wentOn ? WRONG : 0;
        });
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(DisplayLossTest, ALaterThreadThatFindsTheLossStaysWhileTheFirstEndsTheRun)
{
    const auto run = [] {
        DisplayLoss loss;
        std::atomic<bool> finding{false};
        std::atomic<int> ends{0};
        std::thread second([&] {
            waitFor([&] { return loss.isLost(); });
            finding = true;
            loss.lost([&] {
                ++ends;
                return WRONG;
            });
        });
        second.detach();
        loss.lost([&] {
            ++ends;
            waitFor([&] { return finding.load(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return ends == 1 ? 0 : WRONG;
        });
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// The thread that found the loss inside the application (a swap in a frame)
// runs the application in the end (deletes it, which saves).
TEST_F(DisplayLossTest, TheThreadThatEndsTheRunRunsTheApplicationInTheEnd)
{
    const auto run = [] {
        DisplayLoss loss;
        DisplayLoss::InApplication frame(&loss);
        DisplayLoss::InWindowSystem swap(&loss);
        loss.lost([&] {
            DisplayLoss::InApplication end(&loss);
            return 5;
        });
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(5), "");
}

// A frame that never ends: the end waits for it until the limit, no
// longer, and then does not run at all (it would run game code beside the
// frame's); the run ends with exit code 1 and says why at ERROR.
TEST_F(DisplayLossTest, AFrameThatOutlastsTheWaitLimitEndsTheRunWithoutTheEnd)
{
    const auto run = [] {
        const auto limit = std::chrono::milliseconds(300);
        DisplayLoss loss;
        loss.setWaitLimit(limit);
        ErrorsToStderr errors;
        std::atomic<bool> inside{false};
        std::thread game([&] {
            DisplayLoss::InApplication inApplication(&loss);
            inside = true;
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        });
        game.detach();
        waitFor([&] { return inside.load(); });
        const auto start = std::chrono::steady_clock::now();
        loss.setExit([start, limit](int exitCode) {
            std::fflush(stderr);
            _exit(std::chrono::steady_clock::now() - start >= limit ? exitCode : WRONG);
        });
        loss.lost([] { return WRONG; });
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(DisplayLoss::STILL_RUNNING),
                "^ERROR: The game still runs on another thread 300 ms after the display was lost: the run ends "
                "without saving\n$");
}

TEST_F(DisplayLossTest, AnEndThatFindsTheLossAgainEndsTheRunWithExitCodeOne)
{
    const auto run = [] {
        DisplayLoss loss;
        loss.lost([&]() -> int { loss.lost([] { return WRONG; }); });
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "");
}

TEST_F(DisplayLossTest, WithoutALossTheMarksOnlyCountTheThreadsInTheApplication)
{
    DisplayLoss loss;
    {
        DisplayLoss::InApplication outer(&loss);
        DisplayLoss::InApplication nested(&loss);
        EXPECT_EQ(1, loss.running());
        {
            DisplayLoss::InWindowSystem call(&loss);
            EXPECT_EQ(0, loss.running());
        }
        EXPECT_EQ(1, loss.running());
    }
    EXPECT_EQ(0, loss.running());
    // A call of the window system outside the application counts nothing.
    {
        DisplayLoss::InWindowSystem call(&loss);
        EXPECT_EQ(0, loss.running());
    }
    EXPECT_EQ(0, loss.running());
    EXPECT_FALSE(loss.isLost());
}
