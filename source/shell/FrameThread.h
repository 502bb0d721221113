#pragma once

#include "shell/Platform.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace shell
{

// Runs the frame function on a thread of its own at the given rate, sleeping
// to absolute deadlines between frames so that the rate does not drift with
// the frame's own time. A frame that ends more than a period late starts the
// count anew instead of running a burst of frames to catch up.
class FrameThread : public FrameSource
{
public:
    // refreshRate in Hz; 0 or less means 60.
    FrameThread(std::function<void()> frame, double refreshRate);
    ~FrameThread() override;

    // Starts the thread; the first frame runs at once. Also from inside a
    // frame, after a stop there: the frames then go on.
    void start() override;
    // No frame starts after this returns. From another thread it waits for
    // a running frame to end; from inside a frame it returns at once and the
    // thread ends after that frame.
    void stop() override;
    bool isRunning() const override;
    // Served at once when the thread waits for its next frame, else right
    // after the frame it runs; also after the last frame.
    bool call(const std::function<void()>& fn) override;
    void setEnded(std::function<void()> ended) override { m_ended = std::move(ended); }

    double period() const { return m_period; }

private:
    struct Call
    {
        const std::function<void()>* fn;
        bool done;
    };

    void loop();
    // With m_mutex held through lock: runs the calls that wait, unlocked.
    void runCalls(std::unique_lock<std::mutex>& lock);

    std::function<void()> m_frame;
    std::function<void()> m_ended;
    double m_period;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_called;
    bool m_running = false;
    // The thread takes no more calls: it is ending or has ended.
    bool m_ending = true;
    std::vector<Call*> m_calls;
    std::thread m_thread;
};

} // namespace shell
