#include "ShellFixture.h"
#include "shell/FrameStats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shelltest;

namespace
{

// Clocks the test moves by hand; the reports kept as lines.
struct ManualClocks
{
    double wall = 100, thread = 7, process = 50;
    std::vector<std::string> reports;

    std::unique_ptr<shell::FrameStats> make(double interval)
    {
        shell::FrameStats::Clocks clocks;
        clocks.wall = [this] { return wall; };
        clocks.thread = [this] { return thread; };
        clocks.process = [this] { return process; };
        return std::make_unique<shell::FrameStats>(interval, clocks,
                                                   [this](const std::string& line) { reports.push_back(line); });
    }

    // One frame of the given work, a tenth of a second after the last one
    // began; the process spends twice the frame thread's CPU time.
    void frame(shell::FrameStats& stats, double workSeconds, double cpuSeconds, bool present = true)
    {
        stats.frameBegan();
        wall += workSeconds;
        thread += cpuSeconds;
        process += 2 * cpuSeconds;
        if (present)
            stats.presented();
        stats.frameEnded();
        wall += 0.1 - workSeconds;
    }
};

} // namespace

TEST(FrameStats, ReportsOncePerIntervalWithTheFiguresOfItsFrames)
{
    ManualClocks clocks;
    std::unique_ptr<shell::FrameStats> stats = clocks.make(1.0);
    // Ten frames of 4 ms, 3 ms of it CPU, fill 0.904 s: no report yet.
    for (int i = 0; i < 10; ++i)
        clocks.frame(*stats, 0.004, 0.003);
    EXPECT_TRUE(clocks.reports.empty());
    // The eleventh, of 9 ms, ends the interval at 1.009 s.
    clocks.frame(*stats, 0.009, 0.003);
    ASSERT_EQ(1u, clocks.reports.size());
    EXPECT_EQ("Frame stats: 1.0 s, 11 frames, 10.9 frames/s presented, update and draw 4.45 ms a frame "
              "(longest 9.00 ms), frame thread CPU 3.00 ms a frame, process CPU 6.00 ms a frame",
              clocks.reports[0]);

    // The next interval starts from nothing, at the end of that frame:
    // frames that are not presented count as work but not as frames per
    // second. Eleven frames end it at 1.093 s.
    for (int i = 0; i < 11; ++i)
        clocks.frame(*stats, 0.002, 0.001, i % 2 == 0);
    ASSERT_EQ(2u, clocks.reports.size());
    EXPECT_EQ("Frame stats: 1.1 s, 6 frames, 5.5 frames/s presented, update and draw 2.00 ms a frame "
              "(longest 2.00 ms), frame thread CPU 1.00 ms a frame, process CPU 2.00 ms a frame",
              clocks.reports[1]);
}

TEST(FrameStats, AFrameOverTheLongFrameLimitIsReportedOnItsOwn)
{
    ManualClocks clocks;
    std::unique_ptr<shell::FrameStats> stats = clocks.make(10.0);
    clocks.frame(*stats, 0.032, 0.003);
    clocks.frame(*stats, 0.0335, 0.003);
    clocks.frame(*stats, 0.004, 0.003);
    clocks.frame(*stats, 0.0905, 0.003);
    ASSERT_EQ(2u, clocks.reports.size());
    EXPECT_EQ("Long frame: update and draw 33.50 ms", clocks.reports[0]);
    EXPECT_EQ("Long frame: update and draw 90.50 ms", clocks.reports[1]);
}

TEST(FrameStats, ARestartLeavesTheTimeWithoutFramesOut)
{
    ManualClocks clocks;
    std::unique_ptr<shell::FrameStats> stats = clocks.make(1.0);
    clocks.frame(*stats, 0.004, 0.003);
    // The window lost the focus for a minute.
    clocks.wall += 60;
    stats->restart();
    for (int i = 0; i < 11; ++i)
        clocks.frame(*stats, 0.004, 0.003);
    ASSERT_EQ(1u, clocks.reports.size());
    EXPECT_NE(std::string::npos, clocks.reports[0].find("1.0 s, 11 frames, 11.0 frames/s")) << clocks.reports[0];
}

TEST(FrameStats, TheSettingTurnsTheReportsOn)
{
    struct Case
    {
        const char* setting;
        double interval;
    };
    const Case cases[] = {
        {nullptr, 0}, {"", 0}, {"0", 0}, {"1", shell::FrameStats::DEFAULT_INTERVAL},
        {"yes", shell::FrameStats::DEFAULT_INTERVAL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.interval, shell::FrameStats::intervalFor(c.setting)) << (c.setting ? c.setting : "unset");
}

typedef ShellFixture FrameStatsInTheView;

// The view counts what reaches the screen through the renderer, and starts
// anew when the frames start again.
TEST_F(FrameStatsInTheView, CountsTheFramesTheRendererPresents)
{
    running();
    ManualClocks clocks;
    shell->view()->setFrameStats(clocks.make(1.0));
    app->onUpdate = [&](float, int) {
        clocks.wall += 0.005;
        platform.presentThroughRenderer();
    };
    for (int i = 0; i < 12; ++i) {
        frame();
        clocks.wall += 0.095;
    }
    ASSERT_EQ(1u, clocks.reports.size());
    EXPECT_NE(std::string::npos, clocks.reports[0].find("11 frames, 10.9 frames/s presented, update and draw 5.00 ms"))
        << clocks.reports[0];

    shell->resignActive();
    clocks.wall += 30;
    shell->becomeActive();
    for (int i = 0; i < 11; ++i) {
        frame();
        clocks.wall += 0.095;
    }
    ASSERT_EQ(2u, clocks.reports.size());
    EXPECT_NE(std::string::npos, clocks.reports[1].find("11 frames, 10.9 frames/s")) << clocks.reports[1];
}
