#pragma once

namespace lang
{

// Float constants.
class Math
{
public:
    // Pi rounded to float: 3.14159274.
    static constexpr float PI = 3.14159265358979323846f;
    // Euler's number rounded to float: 2.71828175.
    static constexpr float E = 2.71828182845904523536f;
};

} // namespace lang
