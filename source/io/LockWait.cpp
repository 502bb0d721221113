/*
 * Measures a bounded wait against a deadline fixed at construction. The remaining time is computed
 * afresh from the timer on each question, so copies of one wait run out together.
 */
#include "io/LockWait.h"

#include <algorithm>
#include <thread>

namespace io
{

namespace
{

class SystemTimer : public LockWait::Timer
{
public:
    LockWait::Clock::time_point now() const override { return LockWait::Clock::now(); }
    void sleepFor(LockWait::Clock::duration pause) const override { std::this_thread::sleep_for(pause); }
};

long long wholeSecondsUp(LockWait::Clock::duration d)
{
    // Rounding up means 1.2 seconds shows as 2, and 0 appears only when no time is left.
    return d <= LockWait::Clock::duration::zero() ? 0 : std::chrono::ceil<std::chrono::seconds>(d).count();
}

} // namespace

LockWait::Timer::~Timer() {}

const LockWait::Timer& LockWait::systemTimer()
{
    // Never destroyed: a save made while the program's statics go still finds it.
    static const SystemTimer* s_timer = new SystemTimer;
    return *s_timer;
}

// The deadline uses m_limit, already raised to at least zero, so m_limit must stay declared before
// m_deadline.
LockWait::LockWait(Clock::duration limit, const Timer& timer)
    : m_timer(&timer), m_limit(std::max(limit, Clock::duration::zero())), m_deadline(timer.now() + m_limit)
{
}

long long LockWait::limitSeconds() const { return wholeSecondsUp(m_limit); }

long long LockWait::leftSeconds() const { return wholeSecondsUp(left()); }

bool LockWait::over() const { return left() <= Clock::duration::zero(); }

void LockWait::pause(Clock::duration pause) const
{
    const Clock::duration rest = left();
    // With 50 ms left, a pause of 200 ms sleeps 50; once the time is over it returns at once.
    if (rest > Clock::duration::zero())
        m_timer->sleepFor(std::min(pause, rest));
}

LockWait::Clock::duration LockWait::left() const { return m_deadline - m_timer->now(); }

} // namespace io
