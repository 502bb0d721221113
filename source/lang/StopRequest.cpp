/*
 * Records the first stop signal in one process-wide atomic and names signal numbers.
 */
#include "lang/StopRequest.h"

#include <signal.h>

#include <string>

namespace lang
{

std::atomic<int> StopRequest::s_signal{0};

void StopRequest::set(int signal) noexcept
{
    int none = 0;
    // Stores only while the value is 0, so SIGINT after SIGTERM leaves SIGTERM in place.
    s_signal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
}

std::string StopRequest::signalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

StoppedException::~StoppedException() {}

} // namespace lang
