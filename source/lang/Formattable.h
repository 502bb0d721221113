#pragma once

#include <string>

namespace lang
{

// One argument of a lang::Format: empty, a number or a string. The value
// constructors are implicit so that call sites pass plain values. Every
// integer type forwards to the number constructor (the extra overloads only
// keep a literal 0 from being ambiguous with the C string one).
class Formattable
{
public:
    enum Type
    {
        VALUE_NONE = 0,
        VALUE_NUMBER = 1,
        VALUE_STRING = 2
    };

    Formattable() : m_value(0.0), m_type(VALUE_NONE) {}
    Formattable(double value) : m_value(value), m_type(VALUE_NUMBER) {}
    Formattable(int value) : Formattable(static_cast<double>(value)) {}
    Formattable(unsigned int value) : Formattable(static_cast<double>(value)) {}
    Formattable(long value) : Formattable(static_cast<double>(value)) {}
    Formattable(unsigned long value) : Formattable(static_cast<double>(value)) {}
    Formattable(long long value) : Formattable(static_cast<double>(value)) {}
    Formattable(unsigned long long value) : Formattable(static_cast<double>(value)) {}
    Formattable(long double value) : Formattable(static_cast<double>(value)) {}
    Formattable(const std::string& text) : m_value(0.0), m_text(text), m_type(VALUE_STRING) {}
    // A null pointer gives an empty string.
    Formattable(const char* text) : m_value(0.0), m_text(text ? text : ""), m_type(VALUE_STRING) {}

    int type() const { return m_type; }
    double doubleValue() const { return m_value; }
    std::string stringValue() const { return m_text; }

    // Writes this argument's text into buffer, which has room bytes left, and
    // returns the full length of the text (also when it did not fit). The
    // options of a number are read from pattern, starting at optionsStart, up to
    // the first '}' or the end of the pattern. A string ignores them.
    int format(char* buffer, int room, const std::string& pattern, int optionsStart) const;

private:
    double m_value;
    std::string m_text;
    int m_type;
};

} // namespace lang
