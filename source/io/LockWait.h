#pragma once

#include <chrono>

namespace io
{

// How long a safe write may wait for its folder's lock: a limit counted from
// when the wait is made. Streams given the same wait share its deadline, so
// that several saves in a row (those at the game's end) wait that long in
// all. The time is read from, and the pauses spent on, a timer: the steady
// clock, or a test's own.
class LockWait
{
public:
    using Clock = std::chrono::steady_clock;

    class Timer
    {
    public:
        virtual ~Timer();
        virtual Clock::time_point now() const = 0;
        virtual void sleepFor(Clock::duration pause) const = 0;
    };

    // The steady clock and std::this_thread::sleep_for.
    static const Timer& systemTimer();

    // Up to limit from now; a limit of 0 (or less) tries once and waits not
    // at all. The timer must outlive the wait.
    explicit LockWait(Clock::duration limit, const Timer& timer = systemTimer());

    // Whole seconds, rounded up, for messages.
    long long limitSeconds() const;
    long long leftSeconds() const;
    bool over() const;
    // Sleeps for pause, or for what is left when that is less.
    void pause(Clock::duration pause) const;

private:
    const Timer* m_timer;
    Clock::duration m_limit;
    Clock::time_point m_deadline;

    Clock::duration left() const;
};

} // namespace io
