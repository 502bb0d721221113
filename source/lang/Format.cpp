/*
 * Expands a pattern with numbered placeholders such as {0} into text. The constructors store the
 * pattern and copy the arguments; the pattern is checked while it is being expanded, so a bad
 * placeholder throws FormatException then and not at construction. The buffer overload does the
 * work and its result tells whether the text fitted; the string overload calls it with growing
 * buffers until it does.
 */
#include "lang/Format.h"

#include "lang/FormatException.h"

#include <vector>

namespace lang
{

Format::Format() : m_count(0) {}

Format::Format(const std::string& pattern) : m_pattern(pattern), m_count(0) {}

Format::Format(const char* pattern) : m_pattern(pattern ? pattern : ""), m_count(0) {}

Format::Format(const std::string& pattern, const Formattable& a0) : m_pattern(pattern)
{
    const Formattable args[] = {a0};
    setArguments(1, args);
}

Format::Format(const std::string& pattern, const Formattable& a0, const Formattable& a1) : m_pattern(pattern)
{
    const Formattable args[] = {a0, a1};
    setArguments(2, args);
}

Format::Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2)
    : m_pattern(pattern)
{
    const Formattable args[] = {a0, a1, a2};
    setArguments(3, args);
}

Format::Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3)
    : m_pattern(pattern)
{
    const Formattable args[] = {a0, a1, a2, a3};
    setArguments(4, args);
}

Format::Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3, const Formattable& a4)
    : m_pattern(pattern)
{
    const Formattable args[] = {a0, a1, a2, a3, a4};
    setArguments(5, args);
}

Format::Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3, const Formattable& a4, const Formattable& a5)
    : m_pattern(pattern)
{
    const Formattable args[] = {a0, a1, a2, a3, a4, a5};
    setArguments(6, args);
}

Format::Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6)
    : m_pattern(pattern)
{
    const Formattable args[] = {a0, a1, a2, a3, a4, a5, a6};
    setArguments(7, args);
}

Format::Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6,
               const Formattable& a7)
    : m_pattern(pattern)
{
    const Formattable args[] = {a0, a1, a2, a3, a4, a5, a6, a7};
    setArguments(8, args);
}

Format::Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6,
               const Formattable& a7, const Formattable& a8)
    : m_pattern(pattern)
{
    const Formattable args[] = {a0, a1, a2, a3, a4, a5, a6, a7, a8};
    setArguments(9, args);
}

Format::Format(const std::string& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6,
               const Formattable& a7, const Formattable& a8, const Formattable& a9)
    : m_pattern(pattern)
{
    const Formattable args[] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9};
    setArguments(10, args);
}

Format::Format(const std::string& pattern, int count, const Formattable* args) : m_pattern(pattern)
{
    setArguments(count, args);
}

void Format::setArguments(int count, const Formattable* args)
{
    if (count < 0)
        count = 0;
    // Arguments beyond the limit are dropped without an error; a placeholder that names one then
    // fails as an invalid index.
    if (count > MAX_ARGUMENTS)
        count = MAX_ARGUMENTS;
    m_count = count;
    for (int i = 0; i < count; ++i)
        m_args[i] = args[i];
}

namespace
{

[[noreturn]] void fail(const char* pattern, const std::string& whole, std::size_t position)
{
    // The faulty pattern goes in as an argument, so its own braces are not taken for placeholders
    // again.
    throw FormatException(Format(pattern, whole, static_cast<double>(position)));
}

} // namespace

// Returns the size used, terminator included, when the text fits, and a value above size when it
// does not; after a cut that value is no reliable total. Pattern ab with size 3 writes ab and
// returns 3; with size 2 it leaves a and also returns 3. A size of 0 writes nothing and returns 1.
int Format::format(char* buffer, int size) const
{
    const std::string& p = m_pattern;
    const std::size_t length = p.size();
    std::size_t i = 0;
    int n = 0;
    bool escape = false;
    bool endOfPattern = false;
    for (;;) {
        // Tested before the end of the pattern, so that there is room for the terminator when the
        // end is reached.
        if (n >= size)
            break;
        if (i >= length) {
            endOfPattern = true;
            break;
        }
        char c = p[i++];
        if (escape) {
            // The character after a backslash is copied as it is, which gives a literal brace; a
            // backslash that ends the pattern vanishes.
            buffer[n++] = c;
            escape = false;
        } else if (c == '\\') {
            escape = true;
        } else if (c != '{') {
            buffer[n++] = c;
        } else if (i >= length) {
            // A brace that ends the pattern is literal.
            buffer[n++] = c;
        } else {
            std::size_t close = p.find('}', i);
            if (close == std::string::npos)
                fail("Failed to format \"{0}\", '}' not found after {1}", p, i);
            if (close == i)
                fail("Failed to format \"{0}\", argument index not found at {1}", p, i);
            if (p[i] < '0' || p[i] > '9')
                fail("Failed to format \"{0}\", digit expected at {1}", p, i);
            // Only one digit is read: {12} means argument 1 with 2 as its options.
            int index = p[i] - '0';
            if (index >= m_count)
                fail("Failed to format \"{0}\", invalid argument index at {1}", p, i);
            // One digit is the index; its options follow it, after an optional comma.
            std::size_t options = i + 1;
            // For {0,8} at the start of a pattern i is 1, and options moves from the comma at 2 to
            // 3.
            if (options < length && p[options] == ',')
                ++options;
            int room = size - n;
            if (room < 0)
                room = 0;
            n += m_args[index].format(buffer + n, room, p, static_cast<int>(options));
            i = close + 1;
        }
    }
    if (endOfPattern)
        buffer[n] = 0;
    else if (size >= 1)
        buffer[size - 1] = 0;
    return n + 1;
}

std::string Format::format() const
{
    std::vector<char> buffer(512);
    int needed = format(buffer.data(), static_cast<int>(buffer.size()));
    // Each round formats again from the start, with 1024 bytes, then 2048 and so on; the returned
    // size may come from a cut text and cannot serve as the new size. A text of 512 characters
    // needs 513 bytes and so takes a second round.
    while (needed > static_cast<int>(buffer.size())) {
        buffer.assign(buffer.size() * 2, 0);
        needed = format(buffer.data(), static_cast<int>(buffer.size()));
    }
    // The count includes the terminator, which must stay out of the string.
    return std::string(buffer.data(), static_cast<std::size_t>(needed - 1));
}

} // namespace lang
