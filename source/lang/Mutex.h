#pragma once

#include "lang/Ptr.h"

namespace lang
{

// Recursive, process-local lock. Copies share one mutex; the last copy to go
// destroys it. There is no scoped guard: callers pair lock and unlock
// themselves, error paths included. The owning thread may lock again and must
// unlock as often.
class Mutex
{
public:
    Mutex();
    Mutex(const Mutex& other);
    Mutex& operator=(const Mutex& other);
    ~Mutex();

    void lock();
    // True when the mutex was taken (also by the thread that already holds
    // it, which then owes one more unlock); false when another thread holds it.
    bool tryLock();
    void unlock();

    class MutexImpl;

private:
    Ptr<MutexImpl> impl;
};

} // namespace lang
