/*
 * Drives a frame function from a worker thread, with the state that start, stop and call share
 * kept under one mutex. The loop alternates between a frame, the waiting calls and a timed sleep
 * that a stop or a new call cuts short. Frames and calls run with the mutex released, so that
 * other threads can queue calls or ask for a stop meanwhile.
 */
#include "shell/FrameThread.h"

#include <chrono>

namespace shell
{

FrameThread::FrameThread(std::function<void()> frame, double refreshRate)
    : m_frame(std::move(frame)), m_period(1.0 / (refreshRate > 0 ? refreshRate : 60.0))
{
}

FrameThread::~FrameThread() { stop(); }

void FrameThread::start()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_running)
        return;
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id()) {
            // Stopped and started again inside one frame: the loop goes on.
            m_running = true;
            return;
        }
        // A thread that stopped itself has ended or is ending its last frame.
        std::thread old = std::move(m_thread);
        // The old thread needs the mutex to finish its loop, so joining with it held would hang.
        // Another start may get in meanwhile, hence the second test.
        lock.unlock();
        old.join();
        lock.lock();
        if (m_running || m_thread.joinable())
            return;
    }
    m_running = true;
    m_ending = false;
    m_thread = std::thread(&FrameThread::loop, this);
}

void FrameThread::stop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_running = false;
    m_wake.notify_all();
    // A thread cannot join itself: it stays joinable here, and a later start or stop from another
    // thread collects it.
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return;
    std::thread old = std::move(m_thread);
    lock.unlock();
    old.join();
}

bool FrameThread::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

bool FrameThread::call(const std::function<void()>& fn)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_ending || m_thread.get_id() == std::this_thread::get_id())
        return false;
    // Lives on the caller's stack; the queue may point to it because the wait below ends only once
    // it is done.
    Call call{&fn, false};
    m_calls.push_back(&call);
    m_wake.notify_all();
    m_called.wait(lock, [&call] { return call.done; });
    return true;
}

void FrameThread::runCalls(std::unique_lock<std::mutex>& lock)
{
    while (!m_calls.empty()) {
        Call* call = m_calls.front();
        m_calls.erase(m_calls.begin());
        lock.unlock();
        (*call->fn)();
        lock.lock();
        call->done = true;
        m_called.notify_all();
    }
}

void FrameThread::loop()
{
    typedef std::chrono::steady_clock Clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_period));
    auto deadline = Clock::now();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_running) {
        lock.unlock();
        m_frame();
        lock.lock();
        runCalls(lock);
        if (!m_running)
            break;
        deadline += period;
        const auto now = Clock::now();
        // At 50 Hz, a frame ending 15 ms past its deadline keeps that deadline and the next
        // follows at once; one ending 25 ms past it counts from now.
        if (now - deadline > period)
            deadline = now;
        // Calls that come meanwhile run at once; the frame waits for its time.
        while (m_wake.wait_until(lock, deadline, [this] { return !m_running || !m_calls.empty(); })) {
            runCalls(lock);
            if (!m_running)
                break;
        }
    }
    runCalls(lock);
    // Set under the same hold of the mutex that found the queue empty, so no call can slip in
    // between and wait for good.
    m_ending = true;
    lock.unlock();
    if (m_ended)
        m_ended();
}

} // namespace shell
