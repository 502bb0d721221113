/*
 * Reads the wall clock through gettimeofday and folds seconds and microseconds into one 64-bit
 * count, so results can jump when the clock is set.
 */
#include "lang/System.h"

#include <sys/time.h>

namespace lang
{

int64_t System::currentTimeMillis()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + static_cast<int64_t>(now.tv_usec) / 1000;
}

int64_t System::currentTimeMicros()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + static_cast<int64_t>(now.tv_usec);
}

} // namespace lang
