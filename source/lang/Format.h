#pragma once

#include "lang/Formattable.h"

#include <string>

namespace lang
{

// A message pattern with up to ten arguments. In the pattern, "{N}" (N one
// digit) is replaced by argument N; the characters after the digit up to the
// "}" are the argument's options, with an optional comma right after the digit
// ("{0,x}" and "{0x}" are the same). A backslash makes the next character
// literal. Numbers without options print with "%g".
class Format
{
public:
    static const int MAX_ARGUMENTS = 10;

    Format();
    Format(const std::string& pattern);
    Format(const char* pattern);
    Format(const std::string& pattern, const Formattable& a0);
    Format(const std::string& pattern, const Formattable& a0, const Formattable& a1);
    Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2);
    Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
           const Formattable& a3);
    Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
           const Formattable& a3, const Formattable& a4);
    Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
           const Formattable& a3, const Formattable& a4, const Formattable& a5);
    Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
           const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6);
    Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
           const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6,
           const Formattable& a7);
    Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
           const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6,
           const Formattable& a7, const Formattable& a8);
    Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
           const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6,
           const Formattable& a7, const Formattable& a8, const Formattable& a9);
    // Copies count arguments from args; a negative count is taken as 0 and a
    // count above 10 as 10.
    Format(const std::string& pattern, int count, const Formattable* args);

    void setPattern(const std::string& pattern) { m_pattern = pattern; }
    const std::string& pattern() const { return m_pattern; }
    // Number of valid arguments, 0 to 10.
    int arguments() const { return m_count; }
    // The slot at index (0 to 9, not range-checked); slots at or beyond
    // arguments() are empty.
    const Formattable& getArgument(int index) const { return m_args[index]; }

    // Expands the pattern into buffer (size bytes, always zero-terminated when
    // size >= 1) and returns the bytes a complete result needs, terminator
    // included; a result above size means the buffer was too small. Throws
    // lang::FormatException for a malformed pattern.
    int format(char* buffer, int size) const;
    // The whole expansion. Throws lang::FormatException for a malformed pattern.
    std::string format() const;

private:
    std::string m_pattern;
    int m_count;
    Formattable m_args[MAX_ARGUMENTS];

    void setArguments(int count, const Formattable* args);
};

} // namespace lang
