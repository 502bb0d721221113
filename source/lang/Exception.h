#pragma once

#include "lang/Throwable.h"

namespace lang
{

// Base of everything the engine throws.
class Exception : public Throwable
{
public:
    Exception() {}
    explicit Exception(const Format& message) : Throwable(message) {}
    Exception(const Exception& other) = default;
    Exception& operator=(const Exception& other) = default;
    ~Exception() override;
};

} // namespace lang
