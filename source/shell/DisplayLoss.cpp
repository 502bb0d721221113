#include "shell/DisplayLoss.h"

#include "lang/log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace shell
{

namespace
{

// Where the calling thread is: how deep in the application, and whether in
// a call of the window system inside it (then it does not count as running).
struct ThreadState
{
    int depth = 0;
    bool suspended = false;
};

thread_local ThreadState t_state;

} // namespace

DisplayLoss::DisplayLoss()
    : m_exit([](int exitCode) {
          // What is written so far reaches its files; nothing else runs.
          std::fflush(nullptr);
          _exit(exitCode);
      })
{
}

bool DisplayLoss::endsTheRun() const { return m_ender.load() == std::this_thread::get_id(); }

void DisplayLoss::stay()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

void DisplayLoss::stopHereIfLost()
{
    if (!m_lost || endsTheRun())
        return;
    --m_running;
    t_state.suspended = true;
    stay();
}

void DisplayLoss::lost(const std::function<int()>& end)
{
    // In the window system now, whether or not the call was marked.
    if (t_state.depth > 0 && !t_state.suspended) {
        t_state.suspended = true;
        --m_running;
    }
    if (m_lost.exchange(true)) {
        if (endsTheRun())
            m_exit(1);
        stay();
    }
    m_ender = std::this_thread::get_id();
    const auto deadline = std::chrono::steady_clock::now() + m_waitLimit;
    while (m_running > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The end would run game code beside it, in the same script
            // state, and delete the application under it: no end, no saves
            // (those on disk stay as they were).
            lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::ERROR,
                           "The game still runs on another thread %lld ms after the display was lost: the run ends "
                           "without saving",
                           static_cast<long long>(m_waitLimit.count()));
            m_exit(STILL_RUNNING);
            std::_Exit(STILL_RUNNING);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int exitCode = 1;
    try {
        exitCode = end();
    } catch (...) {
    }
    m_exit(exitCode);
    std::_Exit(exitCode);
}

DisplayLoss::InApplication::InApplication(DisplayLoss* loss) : m_loss(loss)
{
    if (!m_loss)
        return;
    if (t_state.depth++ == 0 && !t_state.suspended) {
        ++m_loss->m_running;
        m_loss->stopHereIfLost();
    }
}

DisplayLoss::InApplication::~InApplication()
{
    if (!m_loss)
        return;
    if (--t_state.depth == 0 && !t_state.suspended)
        --m_loss->m_running;
}

DisplayLoss::InWindowSystem::InWindowSystem(DisplayLoss* loss) : m_loss(loss)
{
    if (!m_loss || t_state.depth == 0 || t_state.suspended)
        return;
    m_suspended = true;
    t_state.suspended = true;
    --m_loss->m_running;
}

DisplayLoss::InWindowSystem::~InWindowSystem()
{
    if (!m_suspended)
        return;
    t_state.suspended = false;
    ++m_loss->m_running;
    m_loss->stopHereIfLost();
}

} // namespace shell
