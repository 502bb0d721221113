#include "lang/Formattable.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace lang
{

namespace
{

// Copies text into buffer with room bytes left: the smaller of its length and
// the room, then a zero at its length when that is below the room, else at
// room - 1. Returns the full length.
int copyText(char* buffer, int room, const char* text, int length)
{
    if (room > 0) {
        int n = length < room ? length : room;
        std::memcpy(buffer, text, static_cast<std::size_t>(n));
        if (length < room)
            buffer[length] = 0;
        else
            buffer[room - 1] = 0;
    }
    return length;
}

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
template <class I> I truncateTo(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<I>::min()))
        return std::numeric_limits<I>::min();
    if (value >= static_cast<double>(std::numeric_limits<I>::max()))
        return std::numeric_limits<I>::max();
    return static_cast<I>(value);
}

// printf into a 32-byte scratch area, growing it when the text is longer
// (a fixed format of a huge value or a long zero run can exceed it).
template <class V> std::string print(const char* format, V value)
{
    char scratch[32];
    int length = std::snprintf(scratch, sizeof scratch, format, value);
    if (length < 0)
        return std::string();
    if (static_cast<std::size_t>(length) < sizeof scratch)
        return std::string(scratch, static_cast<std::size_t>(length));
    std::vector<char> big(static_cast<std::size_t>(length) + 1);
    std::snprintf(big.data(), big.size(), format, value);
    return std::string(big.data(), static_cast<std::size_t>(length));
}

std::string formatNumber(double value, const std::string& pattern, int optionsStart)
{
    bool afterPoint = false;
    bool fixed = false;
    int zeros = 0;
    int decimals = 0;
    char format[64];
    for (std::size_t i = optionsStart < 0 ? 0 : static_cast<std::size_t>(optionsStart); i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '}')
            break;
        switch (c) {
        case '#':
            if (afterPoint)
                ++decimals;
            else
                fixed = true;
            break;
        case '.':
            afterPoint = true;
            break;
        case '0':
            if (afterPoint) {
                ++decimals;
            } else {
                ++zeros;
                fixed = true;
            }
            break;
        case 'x':
        case 'X':
            std::snprintf(format, sizeof format, "%%%c", c);
            return print(format, static_cast<uint32_t>(truncateTo<int64_t>(value)));
        case 'd':
        case 'i':
            std::snprintf(format, sizeof format, "%%%c", c);
            return print(format, truncateTo<int32_t>(value));
        default:
            break;
        }
    }
    if (!fixed && decimals == 0)
        std::snprintf(format, sizeof format, "%%g");
    else if (zeros > 0)
        std::snprintf(format, sizeof format, "%%0%i.%if", zeros, decimals);
    else
        std::snprintf(format, sizeof format, "%%.%if", decimals);
    return print(format, value);
}

} // namespace

int Formattable::format(char* buffer, int room, const std::string& pattern, int optionsStart) const
{
    switch (m_type) {
    case VALUE_NUMBER: {
        std::string text = formatNumber(m_value, pattern, optionsStart);
        return copyText(buffer, room, text.data(), static_cast<int>(text.size()));
    }
    case VALUE_STRING:
        return copyText(buffer, room, m_text.data(), static_cast<int>(m_text.size()));
    default:
        return 0;
    }
}

} // namespace lang
