#pragma once

namespace lang
{

// Single-precision helpers.
class Float
{
public:
    // The largest finite float.
    static const float MAX_VALUE;
    // The smallest positive normal float.
    static const float MIN_VALUE;

    // Parses a number with lang::string::scanDouble and returns it as a float.
    // end and error may be null. Throws lang::FormatException
    // "Double::parse({0}) failed" when the scan reports an error.
    static float parse(const char* text, const char** end = nullptr, int* error = nullptr);
};

} // namespace lang
