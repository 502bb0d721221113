#include "lua/LuaReadBudget.h"

#include "lang/StopRequest.h"
#include "lang/log.h"

#include <time.h>

#include <cstdint>

namespace lua
{

namespace
{

// Between two readings of the processor clock, which is a system call; the
// coarse clock that spaces them is not.
const int64_t CLOCK_SPACING_NS = 10 * 1000 * 1000;

int64_t nanoseconds(clockid_t clock)
{
    timespec now;
    if (clock_gettime(clock, &now) != 0)
        return 0;
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

LuaReadBudget::LuaReadBudget(long long maxInstructions, size_t maxMemory, double maxSeconds)
    : m_maxInstructions(maxInstructions), m_maxMemory(maxMemory), m_baseSeconds(maxSeconds), m_seconds(maxSeconds),
      m_instructionsLeft(maxInstructions)
{
}

void LuaReadBudget::start(size_t memoryUsed, size_t textBytes)
{
    // Each read's text adds to the time: the text a save writes back can be
    // far longer than the loop that built it.
    m_textBytes += textBytes;
    m_seconds = m_textBytes > BYTES_PER_SECOND ? m_baseSeconds * double(m_textBytes) / double(BYTES_PER_SECOND)
                                               : m_baseSeconds;
    m_cpuLimit = m_seconds * 1e9 < 9e18 ? int64_t(m_seconds * 1e9) : INT64_MAX;
    if (m_started)
        return;
    m_started = true;
    m_memoryCap = memoryUsed + m_maxMemory;
    m_cpuStart = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    m_nextClockReading = nanoseconds(CLOCK_MONOTONIC_COARSE) + CLOCK_SPACING_NS;
}

bool LuaReadBudget::step(int instructions)
{
    m_instructionsLeft -= instructions;
    if (m_refusal == NONE && m_instructionsLeft < 0)
        m_refusal = INSTRUCTIONS;
    return check();
}

bool LuaReadBudget::check()
{
    if (m_refusal != NONE)
        return false;
    if (lang::StopRequest::isSet())
        m_refusal = STOP;
    else if (nanoseconds(CLOCK_MONOTONIC_COARSE) >= m_nextClockReading)
        readClock();
    return m_refusal == NONE;
}

void LuaReadBudget::readClock()
{
    m_nextClockReading = nanoseconds(CLOCK_MONOTONIC_COARSE) + CLOCK_SPACING_NS;
    const int64_t used = nanoseconds(CLOCK_THREAD_CPUTIME_ID) - m_cpuStart;
    if (used > m_cpuLimit) {
        m_refusal = TIME;
    } else if (!m_warned && used > m_cpuLimit / 4) {
        // A start-up that waits for it is told what it waits for.
        m_warned = true;
        try {
            lang::log::log("LuaState", __FILE__, __func__, __LINE__, lang::log::WARNING,
                           "Lua table text %s is slow to read; it is refused after %g s",
                           m_name ? m_name->c_str() : "", m_seconds);
        } catch (...) {
            // Called inside Lua, where nothing may be thrown; the line is only
            // a help.
        }
    }
}

} // namespace lua
