#pragma once

#include "lang/Exception.h"

#include <atomic>
#include <string>

namespace lang
{

// A request from outside the program, a signal, that the work under way stop
// where it can: work that may run long on input it does not trust (the
// reading of table text) looks at it and stops with StoppedException. One
// for the process; set from a signal handler, read by any thread.
class StopRequest
{
public:
    // Async-signal-safe: one atomic store. The first signal is kept.
    static void set(int signal) noexcept;
    // The signal that asked, 0 while none did.
    static int signal() noexcept { return s_signal.load(std::memory_order_relaxed); }
    static bool isSet() noexcept { return signal() != 0; }
    static void clear() noexcept { s_signal.store(0, std::memory_order_relaxed); }
    // "SIGTERM", "SIGINT", "SIGHUP", else "signal <n>".
    static std::string signalName(int signal);

private:
    static std::atomic<int> s_signal;
    static_assert(std::atomic<int>::is_always_lock_free, "set runs in signal handlers");
};

// Work that stopped at a StopRequest. The loaders that catch their own
// failures let it pass: it ends what asked for the work, which was not at
// fault.
class StoppedException : public Exception
{
public:
    explicit StoppedException(const Format& message) : Exception(message) {}
    StoppedException(const StoppedException& other) = default;
    StoppedException& operator=(const StoppedException& other) = default;
    ~StoppedException() override;
};

} // namespace lang
