/*
 * Checks how patterns with numbered placeholders expand, both into a string and into a caller's
 * buffer. Tables pair patterns and arguments with the exact text, exception message or return
 * value expected. The buffer form returns a count that includes the closing zero, and a count
 * above the buffer size means the text did not fit. Further tests cover growth past the first
 * buffer, the limit on arguments and the values a Formattable can hold.
 */
#include "lang/Format.h"
#include "lang/FormatException.h"

#include "lang/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

using lang::Format;
using lang::Formattable;

namespace
{

struct Case
{
    const char* pattern;
    std::vector<Formattable> args;
    const char* expected;
};

// Uses the constructor taking a count and a pointer, so that table rows can have different numbers
// of arguments.
std::string expand(const std::string& pattern, const std::vector<Formattable>& args)
{
    return Format(pattern, static_cast<int>(args.size()), args.data()).format();
}

TEST(Format, ExpandsCases)
{
    // Zeros before the point give the total width: "0000.0" prints 5 as "05.0", four characters
    // including the point and the decimal. 2.25 is an exact tie in binary and is rounded to the
    // even digit, 2.2. For x, 4294967296 + 255 keeps its low 32 bits and gives ff, whereas 1e30
    // saturates.
    const Case cases[] = {
        {"", {}, ""},
        {"plain text", {}, "plain text"},
        // Escapes: the next character is literal, the backslash itself vanishes.
        {"\\{0}", {}, "{0}"},
        {"\\\\", {}, "\\"},
        {"ab\\", {}, "ab"},
        {"\\}\\a\\\\{0}", {"x"}, "}a\\x"},
        {"a\\{{0}\\}", {1}, "a{1}"},
        // A brace that ends the pattern is literal; a lone closing brace too.
        {"{", {}, "{"},
        {"x{", {}, "x{"},
        {"}", {}, "}"},
        // One digit is the index; what follows up to "}" are its options.
        {"{10}", {7, 5}, "5"},
        {"{10}", {7, "str"}, "str"},
        {"{1}{0}", {"a", "b"}, "ba"},
        {"<{0}|{0}>", {"r"}, "<r|r>"},
        {"{9}", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "9"},
        // Numbers without options print with %g.
        {"{0}", {12}, "12"},
        {"{0}", {1234567}, "1.23457e+06"},
        {"{0}", {0.5}, "0.5"},
        {"{0}", {-2.25}, "-2.25"},
        {"{0, }", {3.5}, "3.5"},
        {"{0,,}", {3.5}, "3.5"},
        // A point alone, with an ignored digit after it, is still %g.
        {"{0,.2}", {3.14159}, "3.14159"},
        // Fixed formats, with or without the comma.
        {"{0,#.##}", {3.14159}, "3.14"},
        {"{0#.##}", {3.14159}, "3.14"},
        {"{0,.00}", {3.14159}, "3.14"},
        {"{0,.#}", {2.25}, "2.2"},
        {"{0,#}", {2.4}, "2"},
        {"{0,0}", {3.7}, "4"},
        {"{0,0000.0}", {5}, "05.0"},
        {"{0,00}", {7}, "07"},
        {"{0,000}", {7}, "007"},
        // Conversion letters stop the options at once.
        {"{0,x}", {255}, "ff"},
        {"{0,X}", {255}, "FF"},
        {"{0x}", {255}, "ff"},
        {"{0,x}", {255.9}, "ff"},
        {"{0,x}", {-1}, "ffffffff"},
        {"{0,x}", {4294967296.0 + 255}, "ff"},
        {"{0,d}", {3.99}, "3"},
        {"{0,d}", {-3.99}, "-3"},
        {"{0,i}", {42.9}, "42"},
        {"{0,00.00x}", {255}, "ff"},
        // Out of the integer ranges the value saturates; NaN prints as 0.
        {"{0,d}", {1e20}, "2147483647"},
        {"{0,d}", {-1e20}, "-2147483648"},
        {"{0,d}", {std::nan("")}, "0"},
        {"{0,x}", {1e30}, "ffffffff"},
        {"{0,x}", {std::nan("")}, "0"},
        {"{0,x.00}", {255}, "ff"},
        // Strings ignore the options.
        {"{0,x}", {"abc"}, "abc"},
        {"{0,0000.00}", {"abc"}, "abc"},
        // Empty arguments write nothing.
        {"[{0}]", {Formattable()}, "[]"},
        {"Failed to open {0} with errno {1}", {"/a/b.txt", 2}, "Failed to open /a/b.txt with errno 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand(c.pattern, c.args), c.expected) << "pattern: " << c.pattern;
}

TEST(Format, NumberTextLongerThanScratchArea)
{
    // Printed without an exponent, 1e300 has 301 digits.
    EXPECT_EQ(Format("{0,0}", 1e300).format().size(), 301u);
    std::string zeros(40, '0');
    // Forty zeros ask for a width of 40, which is 39 zeros and the digit.
    std::string padded = Format("{0," + zeros + "}", 1).format();
    EXPECT_EQ(padded, std::string(39, '0') + "1");
}

struct Malformed
{
    const char* pattern;
    // How many of the two shared arguments are passed, so an index can be out of range although
    // the array has an entry there.
    int count;
    const char* message;
};

TEST(Format, MalformedPatternsThrowWithExactMessage)
{
    // Positions count from zero and point just after the opening brace of the failing placeholder:
    // in "a{b" the brace is at 1 and the message says 2; in "{0}{1}" the second brace is at 3 and
    // the message says 4.
    const Malformed cases[] = {
        {"a{b", 1, "Failed to format \"a{b\", '}' not found after 2"},
        {"{0", 1, "Failed to format \"{0\", '}' not found after 1"},
        {"{a", 1, "Failed to format \"{a\", '}' not found after 1"},
        {"{}", 1, "Failed to format \"{}\", argument index not found at 1"},
        {"ab{}", 1, "Failed to format \"ab{}\", argument index not found at 3"},
        {"{a}", 1, "Failed to format \"{a}\", digit expected at 1"},
        {"{ 0}", 1, "Failed to format \"{ 0}\", digit expected at 1"},
        {"{0}", 0, "Failed to format \"{0}\", invalid argument index at 1"},
        {"xy{3}", 2, "Failed to format \"xy{3}\", invalid argument index at 3"},
        // The failing pattern is quoted verbatim, its own braces and backslashes included.
        {"\\\\{x}", 0, "Failed to format \"\\\\{x}\", digit expected at 3"},
        // Only the first failure counts, after valid placeholders.
        {"{0}{1}", 1, "Failed to format \"{0}{1}\", invalid argument index at 4"},
    };
    const Formattable args[] = {"v", "w"};
    for (const Malformed& c : cases) {
        // Built outside the try block, since a malformed pattern is reported only when it is
        // expanded.
        Format format(c.pattern, c.count, args);
        try {
            format.format();
            ADD_FAILURE() << "no exception for " << c.pattern;
        } catch (const lang::FormatException& e) {
            EXPECT_STREQ(e.what(), c.message);
            // The message is itself a Format. Expanding it must return the quoted pattern
            // unchanged and not treat its braces as placeholders.
            EXPECT_EQ(e.getMessage().format(), c.message);
        }
        char buffer[64];
        EXPECT_THROW(format.format(buffer, sizeof buffer), lang::FormatException) << c.pattern;
    }
}

TEST(Format, MalformedPatternLogsOnlyTheFormatExceptionCreation)
{
    // Has to exist before the throw, because the record is written when the exception is created.
    testing_lang::LogCapture capture;
    EXPECT_THROW(Format("{}").format(), lang::FormatException);
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_EQ(capture.records[0].message,
              "Created Throwable( \"Failed to format \"{}\", argument index not found at 1\" )");
}

struct BufferCase
{
    int size;
    int result;
    const char* contents;
};

// Pattern "abc{0}de" with "XYZ": the whole expansion is 8 bytes plus the zero.
TEST(Format, BufferBoundaries)
{
    // Expansion stops at the first piece that does not fit. Literal text counts byte by byte, so
    // size 3 returns 4, but an argument counts with its full length: at size 4 the result is 3 + 3
    // + 1 = 7. Too small a buffer therefore need not return the final 9, and a caller may have to
    // retry more than once.
    const BufferCase cases[] = {
        {1, 2, ""},           {2, 3, "a"},         {3, 4, "ab"},        {4, 7, "abc"},
        {5, 7, "abcX"},       {6, 7, "abcXY"},     {7, 8, "abcXYZ"},    {8, 9, "abcXYZd"},
        {9, 9, "abcXYZde"},   {20, 9, "abcXYZde"},
    };
    Format format("abc{0}de", "XYZ");
    for (const BufferCase& c : cases) {
        // The eight extra bytes keep their '#' unless something is written past the given size.
        std::vector<char> buffer(static_cast<std::size_t>(c.size) + 8, '#');
        EXPECT_EQ(format.format(buffer.data(), c.size), c.result) << "size " << c.size;
        EXPECT_STREQ(buffer.data(), c.contents) << "size " << c.size;
        for (std::size_t i = static_cast<std::size_t>(c.size); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '#') << "overrun at " << i << " for size " << c.size;
    }
}

TEST(Format, EmptyBufferIsNotTouched)
{
    char guard = '#';
    // With no room not even the closing zero is written. The result 1 says only that the text did
    // not fit, not that "abc" needs four bytes.
    EXPECT_EQ(Format("abc").format(&guard, 0), 1);
    EXPECT_EQ(Format("abc").format(&guard, -5), 1);
    EXPECT_EQ(guard, '#');
}

TEST(Format, FirstBufferHolds511Bytes)
{
    // With the closing zero this fills 512 bytes exactly; one more character returns 513 and
    // leaves the first 511 in the buffer.
    const std::string fits(511, 'a');
    std::vector<char> buffer(512);
    EXPECT_EQ(Format(fits).format(buffer.data(), 512), 512);
    EXPECT_EQ(std::string(buffer.data()), fits);
    EXPECT_EQ(Format(fits).format(), fits);

    const std::string over(512, 'b');
    EXPECT_EQ(Format(over).format(buffer.data(), 512), 513);
    EXPECT_EQ(std::string(buffer.data()), std::string(511, 'b'));
    EXPECT_EQ(Format(over).format(), over);
}

TEST(Format, LongExpansionsGrowTheBuffer)
{
    const std::string big(5000, 'q');
    EXPECT_EQ(Format("<{0}>", big).format(), "<" + big + ">");
    // A placeholder that overflows the first pass is expanded whole in a later one.
    const std::string text(600, 's');
    EXPECT_EQ(Format("{0}{1}", text, 1).format(), text + "1");
}

TEST(Format, ArgumentCountIsClamped)
{
    Formattable args[12];
    for (int i = 0; i < 12; ++i)
        args[i] = Formattable(i);
    // An index is a single digit, so ten arguments are all a pattern can reach, and the last two
    // are dropped.
    Format twelve("{9}", 12, args);
    EXPECT_EQ(twelve.arguments(), 10);
    EXPECT_EQ(twelve.format(), "9");
    Format negative("x", -1, args);
    EXPECT_EQ(negative.arguments(), 0);
    // A negative count becomes zero, and slot 0 stays empty although args has a value there.
    EXPECT_EQ(negative.getArgument(0).type(), Formattable::VALUE_NONE);
}

TEST(Format, AccessorsAndSlots)
{
    Format format("{0} {1}", 1.5, "two");
    EXPECT_EQ(format.pattern(), "{0} {1}");
    EXPECT_EQ(format.arguments(), 2);
    EXPECT_EQ(format.getArgument(0).type(), Formattable::VALUE_NUMBER);
    EXPECT_EQ(format.getArgument(0).doubleValue(), 1.5);
    EXPECT_EQ(format.getArgument(1).stringValue(), "two");
    // A slot without an argument reads as empty instead of failing.
    EXPECT_EQ(format.getArgument(9).type(), Formattable::VALUE_NONE);
    format.setPattern("{1}-{0}");
    // Changing the pattern keeps the arguments already stored.
    EXPECT_EQ(format.format(), "two-1.5");
    Format copy = format;
    EXPECT_EQ(copy.format(), "two-1.5");
    EXPECT_EQ(Format().format(), "");
    // Plain strings become patterns without arguments.
    Format fromLiteral = "a\\{0}";
    EXPECT_EQ(fromLiteral.format(), "a{0}");
    EXPECT_EQ(Format(std::string("s")).format(), "s");
    const char* none = nullptr;
    EXPECT_EQ(Format(none).pattern(), "");
}

TEST(Formattable, ValueKinds)
{
    // The plain numbers pin the values of the kinds: 0 for none, 1 for a number, 2 for a string.
    EXPECT_EQ(Formattable().type(), 0);
    EXPECT_EQ(Formattable(3).type(), 1);
    EXPECT_EQ(Formattable(3u).type(), 1);
    EXPECT_EQ(Formattable(2.5f).doubleValue(), 2.5);
    EXPECT_EQ(Formattable(std::string("s")).type(), 2);
    EXPECT_EQ(Formattable("s").stringValue(), "s");
    const char* none = nullptr;
    // A null C string still counts as a string, with empty text.
    EXPECT_EQ(Formattable(none).type(), 2);
    EXPECT_EQ(Formattable(none).stringValue(), "");
}

TEST(Formattable, StringCopyStaysInRoom)
{
    Formattable text("hello");
    const std::string pattern = "{0}";
    char buffer[8];
    std::fill(buffer, buffer + 8, '#');
    // The result is the full length 5, although only "he" and a zero fit into three bytes. The
    // last argument, 2, is the offset just after the index digit in the pattern.
    EXPECT_EQ(text.format(buffer, 3, pattern, 2), 5);
    // The explicit length makes the comparison include the closing zero.
    EXPECT_EQ(std::string(buffer, 3), std::string("he\0", 3));
    EXPECT_EQ(buffer[3], '#');
    EXPECT_EQ(text.format(buffer, 0, pattern, 2), 5);
    EXPECT_EQ(Formattable().format(buffer, 8, pattern, 2), 0);
}

} // namespace
