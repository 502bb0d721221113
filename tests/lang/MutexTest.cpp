/*
 * Checks that the mutex is recursive for its holder, exclusive between threads and shared by its
 * copies. Whether it is free is always asked from a second thread, since the holder's own attempt
 * would succeed.
 */
#include "lang/Mutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

// Gives the lock back on the thread that took it, so a successful probe leaves the mutex as it
// was. The join makes reading the result race-free.
bool tryLockElsewhere(lang::Mutex& mutex)
{
    bool taken = false;
    std::thread other([&] {
        taken = mutex.tryLock();
        if (taken)
            mutex.unlock();
    });
    other.join();
    return taken;
}

TEST(Mutex, RecursiveOnOneThreadExclusiveAcrossThreads)
{
    lang::Mutex mutex;
    mutex.lock();
    mutex.lock();
    EXPECT_FALSE(tryLockElsewhere(mutex));
    mutex.unlock();
    EXPECT_FALSE(tryLockElsewhere(mutex)); // still held once
    mutex.unlock();
    EXPECT_TRUE(tryLockElsewhere(mutex));
}

TEST(Mutex, TryLockByTheHolderNeedsItsOwnUnlock)
{
    lang::Mutex mutex;
    mutex.lock();
    EXPECT_TRUE(mutex.tryLock());
    mutex.unlock();
    EXPECT_FALSE(tryLockElsewhere(mutex));
    mutex.unlock();
    EXPECT_TRUE(tryLockElsewhere(mutex));
}

TEST(Mutex, CopiesShareOneLock)
{
    lang::Mutex original;
    lang::Mutex copy(original);
    lang::Mutex assigned;
    // From here the target uses the lock of the source and no longer its own.
    assigned = copy;
    original.lock();
    EXPECT_FALSE(tryLockElsewhere(copy));
    EXPECT_FALSE(tryLockElsewhere(assigned));
    original.unlock();
    EXPECT_TRUE(tryLockElsewhere(assigned));
    // A fresh mutex is independent.
    lang::Mutex other;
    original.lock();
    EXPECT_TRUE(tryLockElsewhere(other));
    original.unlock();
}

TEST(Mutex, SerialisesCounting)
{
    lang::Mutex mutex;
    long counter = 0;
    std::thread threads[4];
    for (std::thread& t : threads) {
        t = std::thread([&] {
            for (int i = 0; i < 10000; ++i) {
                mutex.lock();
                ++counter;
                mutex.unlock();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // 4 threads times 10000 rounds; unguarded increments could get lost.
    EXPECT_EQ(counter, 40000);
}

} // namespace
