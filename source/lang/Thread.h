#pragma once

#include "lang/Functor.h"
#include "lang/Object.h"

#include <pthread.h>

namespace lang
{

// A POSIX thread that runs its own clone of a callable, started by the
// constructor. An exception thrown by the body ends the thread silently. The
// destructor joins (joinOnDestroy true) or detaches the thread; usually held
// through lang::Ptr, so the last holder's release decides.
class Thread : public Object
{
public:
    // Throws lang::Exception "Creating thread failed". The caller's functor
    // is never touched and may go right after the constructor returns.
    Thread(const Functor& body, bool joinOnDestroy);
    ~Thread() override;

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits for the body to end and forgets the thread; nothing without one.
    void join();
    // Detaches the thread and forgets it; nothing without one.
    void closeThread();

    // Current scheduling priority; 0 without a thread.
    int priority() const;
    // Keeps the scheduling policy and sets the priority; a value that the
    // scheduler refuses is ignored, and so is the call without a thread.
    void setPriority(int priority);

    // Blocks the calling thread, in usleep chunks below one second.
    static void sleep(unsigned int milliseconds);
    static void yield();

private:
    FuncBase** body; // the running thread's cell; never touched after the start
    pthread_t handle;
    bool hasHandle; // pthread_t has no null value
    bool joinOnDestroy;
};

} // namespace lang
