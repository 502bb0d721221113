/*
 * Defines the float limits and parses text by scanning it as a double, then narrowing.
 */
#include "lang/Float.h"
#include "lang/FormatException.h"
#include "lang/String.h"

#include <cfloat>

namespace lang
{

const float Float::MAX_VALUE = FLT_MAX;
const float Float::MIN_VALUE = FLT_MIN;

float Float::parse(const char* text, const char** end, int* error)
{
    int localError = 0;
    // The scan's result is checked below even when the caller passes no error.
    if (!error)
        error = &localError;
    const double value = string::scanDouble(text, end, error);
    if (*error != 0)
        throw FormatException(Format("Double::parse({0}) failed", text));
    return static_cast<float>(value);
}

} // namespace lang
