// Thread::sleep and System read the C library's usleep and gettimeofday. This
// test program defines both itself (the program's own definitions take
// precedence over the C library's), so the tests can see every sleep chunk
// and set the wall clock. While not recording they behave like the real ones.
#include "lang/System.h"
#include "lang/Thread.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace
{

bool s_recordSleeps = false;
std::vector<uint64_t> s_sleeps;

bool s_fakeClock = false;
timeval s_fakeNow;

} // namespace

extern "C" int usleep(useconds_t micros) noexcept
{
    if (s_recordSleeps) {
        s_sleeps.push_back(micros);
        return 0;
    }
    timespec wait;
    wait.tv_sec = static_cast<time_t>(micros / 1000000);
    wait.tv_nsec = static_cast<long>(micros % 1000000) * 1000;
    while (nanosleep(&wait, &wait) != 0) {
    }
    return 0;
}

extern "C" int gettimeofday(struct timeval* __restrict now, void* __restrict) noexcept
{
    if (s_fakeClock) {
        *now = s_fakeNow;
        return 0;
    }
    timespec real;
    clock_gettime(CLOCK_REALTIME, &real);
    now->tv_sec = real.tv_sec;
    now->tv_usec = static_cast<suseconds_t>(real.tv_nsec / 1000);
    return 0;
}

namespace
{

class FakeClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_sleeps.clear();
        s_recordSleeps = true;
    }
    void TearDown() override
    {
        s_recordSleeps = false;
        s_fakeClock = false;
    }
};

TEST_F(FakeClock, SleepSplitsIntoChunksBelowOneSecond)
{
    struct Case
    {
        unsigned int millis;
        std::vector<uint64_t> chunks;
    };
    const Case cases[] = {
        {0, {0}},
        {1, {1000}},
        {999, {999000}},
        {1000, {999999, 1}},
        {2500, {999999, 999999, 500002}},
    };
    for (const Case& c : cases) {
        s_sleeps.clear();
        lang::Thread::sleep(c.millis);
        EXPECT_EQ(s_sleeps, c.chunks) << c.millis;
    }
}

// 5,000 seconds do not wrap at 32 bits of microseconds.
TEST_F(FakeClock, LongSleepCountsIn64Bits)
{
    lang::Thread::sleep(5000000);
    ASSERT_EQ(s_sleeps.size(), 5001u);
    uint64_t total = 0;
    for (uint64_t chunk : s_sleeps) {
        EXPECT_LT(chunk, 1000000u);
        total += chunk;
    }
    EXPECT_EQ(total, 5000000000ull);
    EXPECT_EQ(s_sleeps.back(), 5000u);
}

TEST_F(FakeClock, ClockTruncatesMicroseconds)
{
    s_fakeClock = true;
    s_fakeNow.tv_sec = 1700000000;
    s_fakeNow.tv_usec = 999999;
    EXPECT_EQ(lang::System::currentTimeMillis(), 1700000000999ll);
    EXPECT_EQ(lang::System::currentTimeMicros(), 1700000000999999ll);
    // Past 2038 the 64-bit results keep counting.
    s_fakeNow.tv_sec = 4102444800;
    s_fakeNow.tv_usec = 1500;
    EXPECT_EQ(lang::System::currentTimeMillis(), 4102444800001ll);
    EXPECT_EQ(lang::System::currentTimeMicros(), 4102444800001500ll);
}

TEST(System, ClocksAgree)
{
    int64_t millis = lang::System::currentTimeMillis();
    int64_t micros = lang::System::currentTimeMicros();
    EXPECT_GE(micros / 1000, millis);
    EXPECT_LT(micros / 1000 - millis, 60000);
    EXPECT_GT(millis, 1600000000000ll);
}

} // namespace
