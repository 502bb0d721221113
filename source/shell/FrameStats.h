#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace shell
{

// Frame statistics, asked for with TUMBLE_FRAME_STATS: at the end of the
// first frame after each interval a report line gives the frames presented
// per second and, per frame, the wall time of the frame's work (input,
// update, drawing and the swap, on a steady clock), the longest such time,
// and the CPU time of the frame thread and of the whole process. A frame
// whose work takes longer than LONG_FRAME gets a line of its own.
class FrameStats
{
public:
    // Seconds; the wall clock steady, the others CPU time.
    struct Clocks
    {
        std::function<double()> wall;
        std::function<double()> thread;
        std::function<double()> process;
    };
    static Clocks systemClocks();

    // Seconds between reports for a value of TUMBLE_FRAME_STATS: 0 (none)
    // when unset, empty or "0", else DEFAULT_INTERVAL.
    static double intervalFor(const char* setting);
    static constexpr double DEFAULT_INTERVAL = 5.0;
    // Seconds: two frames at 60 Hz, less than the 30 Hz physics step.
    static constexpr double LONG_FRAME = 0.033;

    // report gets each line; by default it goes to the log.
    FrameStats(double intervalSeconds, Clocks clocks, std::function<void(const std::string&)> report = nullptr);

    // Frame thread, around each frame's work.
    void frameBegan();
    void frameEnded();
    // Any thread: a frame reached the screen.
    void presented();
    // Any thread: the next frame starts a new interval, so that time without
    // frames (an inactive window) does not count.
    void restart();

private:
    void begin(double now);

    double m_interval;
    Clocks m_clocks;
    std::function<void(const std::string&)> m_report;
    std::atomic<int> m_presented{0};
    std::atomic<bool> m_restart{true};
    // Frame thread.
    double m_start = 0;
    double m_processStart = 0;
    double m_frameStart = 0;
    double m_threadStart = 0;
    double m_work = 0;
    double m_longest = 0;
    double m_threadCpu = 0;
    int m_frames = 0;
};

} // namespace shell
