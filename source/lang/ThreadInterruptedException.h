#pragma once

#include "lang/Exception.h"

namespace lang
{

// Thrown by a thread body to end its thread; the thread entry catches it.
class ThreadInterruptedException : public Exception
{
public:
    ThreadInterruptedException() {}
    explicit ThreadInterruptedException(const Format& message) : Exception(message) {}
    ThreadInterruptedException(const ThreadInterruptedException& other) = default;
    ThreadInterruptedException& operator=(const ThreadInterruptedException& other) = default;
    ~ThreadInterruptedException() override;
};

} // namespace lang
