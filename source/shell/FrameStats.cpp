/*
 * Adds up the wall and CPU time of frames and turns the sums into a report line once an interval
 * is over. The frame thread calls frameBegan and frameEnded in pairs, and frameEnded closes one
 * interval and opens the next through begin. Other threads touch just two atomics: the count of
 * presented frames and the restart flag, which the next frameBegan consumes.
 */
#include "shell/FrameStats.h"

#include "lang/log.h"
#include "platform/Process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace shell
{

FrameStats::Clocks FrameStats::systemClocks()
{
    Clocks clocks;
    clocks.wall = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    clocks.thread = &platform::Process::threadCpuSeconds;
    clocks.process = &platform::Process::processCpuSeconds;
    return clocks;
}

double FrameStats::intervalFor(const char* setting)
{
    if (!setting || !*setting || std::strcmp(setting, "0") == 0)
        return 0;
    return DEFAULT_INTERVAL;
}

FrameStats::FrameStats(double intervalSeconds, Clocks clocks, std::function<void(const std::string&)> report)
    : m_interval(intervalSeconds), m_clocks(std::move(clocks)), m_report(std::move(report))
{
    if (!m_report) {
        m_report = [](const std::string& line) {
            lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::INFO, "%s", line.c_str());
        };
    }
}

void FrameStats::begin(double now)
{
    m_start = now;
    m_processStart = m_clocks.process();
    m_presented = 0;
    m_work = m_longest = m_threadCpu = 0;
    m_frames = 0;
}

void FrameStats::frameBegan()
{
    const double now = m_clocks.wall();
    // The flag is taken and cleared in one step, so a restart asked for meanwhile is not lost. It
    // starts out true, which makes the first frame set the baselines.
    if (m_restart.exchange(false))
        begin(now);
    m_frameStart = now;
    m_threadStart = m_clocks.thread();
}

void FrameStats::frameEnded()
{
    const double now = m_clocks.wall();
    const double work = now - m_frameStart;
    m_work += work;
    m_longest = std::max(m_longest, work);
    m_threadCpu += m_clocks.thread() - m_threadStart;
    ++m_frames;
    if (work > LONG_FRAME) {
        char line[96];
        std::snprintf(line, sizeof(line), "Long frame: update and draw %.2f ms", work * 1000.0);
        m_report(line);
    }
    const double seconds = now - m_start;
    // With an interval of 0 the second test still keeps the rate below from dividing by zero.
    if (seconds < m_interval || seconds <= 0)
        return;
    const double process = m_clocks.process() - m_processStart;
    const int presented = m_presented;
    // Turns summed seconds into milliseconds a frame: 1.5 s over 300 frames gives 5 ms. The count
    // was raised above, so it is at least 1.
    const double perFrame = 1000.0 / m_frames;
    char line[256];
    std::snprintf(line, sizeof(line),
                  "Frame stats: %.1f s, %d frames, %.1f frames/s presented, update and draw %.2f ms a frame "
                  "(longest %.2f ms), frame thread CPU %.2f ms a frame, process CPU %.2f ms a frame",
                  seconds, presented, presented / seconds, m_work * perFrame, m_longest * 1000.0,
                  m_threadCpu * perFrame, process * perFrame);
    begin(now);
    m_report(line);
}

void FrameStats::presented() { ++m_presented; }

void FrameStats::restart() { m_restart = true; }

} // namespace shell
