#pragma once

#include "lang/Exception.h"

namespace lang
{

// A malformed lang::Format pattern, or a number that cannot be parsed.
class FormatException : public Exception
{
public:
    FormatException() {}
    explicit FormatException(const Format& message) : Exception(message) {}
    FormatException(const FormatException& other) = default;
    FormatException& operator=(const FormatException& other) = default;
    ~FormatException() override;
};

} // namespace lang
