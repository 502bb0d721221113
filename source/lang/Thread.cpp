#include "lang/Thread.h"

#include "lang/Exception.h"
#include "lang/ThreadInterruptedException.h"

#include <cstdint>
#include <sched.h>
#include <unistd.h>

namespace lang
{

namespace
{

// Runs on the new thread, which owns the cell and the clone from here on.
void* threadFunc(void* argument)
{
    FuncBase** cell = static_cast<FuncBase**>(argument);
    try {
        (**cell)();
    } catch (const ThreadInterruptedException&) {
        // The body's way of ending its thread.
    } catch (...) {
        // A failing body just ends its thread, unreported.
    }
    delete *cell;
    delete cell;
    return nullptr;
}

} // namespace

Thread::Thread(const Functor& functor, bool joinOnDestroy)
    : body(nullptr), handle(), hasHandle(false), joinOnDestroy(joinOnDestroy)
{
    FuncBase* function = functor.get();
    body = new FuncBase*(function ? function->clone() : nullptr);
    if (!*body || pthread_create(&handle, nullptr, threadFunc, body) != 0) {
        delete *body;
        delete body;
        body = nullptr;
        throw Exception(Format("Creating thread failed"));
    }
    hasHandle = true;
}

Thread::~Thread()
{
    if (!hasHandle)
        return;
    // The last handle may be released by the thread itself, which cannot
    // join itself: it is detached then.
    if (joinOnDestroy && !pthread_equal(handle, pthread_self()))
        pthread_join(handle, nullptr);
    else
        pthread_detach(handle);
    hasHandle = false;
}

void Thread::join()
{
    if (!hasHandle)
        return;
    if (pthread_equal(handle, pthread_self()))
        pthread_detach(handle);
    else
        pthread_join(handle, nullptr);
    hasHandle = false;
}

void Thread::closeThread()
{
    if (!hasHandle)
        return;
    pthread_detach(handle);
    hasHandle = false;
}

int Thread::priority() const
{
    if (!hasHandle)
        return 0;
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(handle, &policy, &parameters) != 0)
        return 0;
    return parameters.sched_priority;
}

void Thread::setPriority(int priority)
{
    if (!hasHandle)
        return;
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(handle, &policy, &parameters) != 0)
        return;
    parameters.sched_priority = priority;
    // Linux refuses any priority but 0 under the default policy, and raising
    // one needs privileges; a refusal leaves the thread as it was.
    pthread_setschedparam(handle, policy, &parameters);
}

void Thread::sleep(unsigned int milliseconds)
{
    // No single usleep call gets a million microseconds or more.
    uint64_t remaining = static_cast<uint64_t>(milliseconds) * 1000;
    while (remaining > 999999) {
        remaining -= 999999;
        usleep(999999);
    }
    usleep(static_cast<useconds_t>(remaining));
}

void Thread::yield()
{
    sched_yield();
}

} // namespace lang
