#pragma once

#include "lang/Ptr.h"

namespace lang
{

// Recursive, process-local lock. Copies share one mutex; the last copy to go
// destroys it. The owning thread may lock again and must unlock as often.
// MutexLock below pairs lock and unlock for one scope, error paths included.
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

// Holds a mutex from construction to the end of the scope.
class MutexLock
{
public:
    explicit MutexLock(Mutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~MutexLock() { m_mutex.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_mutex;
};

} // namespace lang
