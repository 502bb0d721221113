#pragma once

#include "util/BaseN.h"

#include <string>

namespace util
{

// Hex text in upper-case digits "0123456789ABCDEF", high nibble first.
class Base16
{
public:
    static std::string encode(const std::string& bytes);
    // Accepts upper-case digits only (what encode writes), with spaces, line
    // breaks and "=" as BaseN allows; throws lang::Exception for anything else.
    static std::string decode(const std::string& text);

private:
    // Built on first use, so that callers in static initialisation are safe.
    static const BaseN<1, 2>& sm_impl();
};

} // namespace util
