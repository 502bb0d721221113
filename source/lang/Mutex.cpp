/*
 * Implements the recursive lock over a pthread mutex kept in a reference-counted object, so that
 * copied handles lock the same mutex.
 */
#include "lang/Mutex.h"

#include <pthread.h>

namespace lang
{

class Mutex::MutexImpl : public Object
{
public:
    MutexImpl()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        // Without this type, a thread that locks again while holding the mutex could block itself.
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }

    ~MutexImpl() override { pthread_mutex_destroy(&mutex); }

    pthread_mutex_t mutex;
};

Mutex::Mutex() : impl(new MutexImpl) {}

Mutex::Mutex(const Mutex& other) : impl(other.impl) {}

Mutex& Mutex::operator=(const Mutex& other)
{
    // Releases this handle's previous mutex, which is destroyed if no other handle shares it.
    impl = other.impl;
    return *this;
}

Mutex::~Mutex() {}

void Mutex::lock()
{
    pthread_mutex_lock(&impl->mutex);
}

bool Mutex::tryLock()
{
    return pthread_mutex_trylock(&impl->mutex) == 0;
}

void Mutex::unlock()
{
    pthread_mutex_unlock(&impl->mutex);
}

} // namespace lang
