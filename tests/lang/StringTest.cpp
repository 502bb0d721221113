/*
 * Checks the string helpers, the encoding converter and the number scanners, chiefly with tables
 * of inputs and expected results that one loop runs through. Encodings are tested in two layers:
 * whole-string functions, which drop malformed input and carry on with the rest, and the
 * converter's single steps, which report success and how many bytes were used or written. The
 * scanning tests look at the value, the error code and the position where reading stopped.
 * Float::parse comes last, where a scan error surfaces as an exception.
 */
#include "lang/Float.h"
#include "lang/FormatException.h"
#include "lang/String.h"
#include "lang/UTFConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using lang::UTFConverter;
using U16 = std::basic_string<unsigned short>;
using U32 = std::basic_string<unsigned int>;
namespace str = lang::string;

// Takes ints so that values above 127 can be listed without a narrowing error, and appends them
// one by one so that zero bytes are kept.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

TEST(StringCase, MapsAsciiOnly)
{
    // A with diaeresis (C3 84) keeps both bytes; bytes above 127 are untouched.
    EXPECT_EQ(str::tolower(bytes({0xC3, 0x84, 'B', 'C'})), bytes({0xC3, 0x84, 'b', 'c'}));
    EXPECT_EQ(str::toupper(bytes({0xC3, 0xA4, 'b', 'c'})), bytes({0xC3, 0xA4, 'B', 'C'}));
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const std::string lower = str::tolower(all);
    const std::string upper = str::toupper(all);
    for (int i = 0; i < 256; ++i) {
        const bool capital = i >= 'A' && i <= 'Z';
        const bool small = i >= 'a' && i <= 'z';
        // char may be signed, so the result is cast back before it is compared with 0 to 255.
        // Capital 'A' is 65 and must become 97, which is 32 more.
        EXPECT_EQ(static_cast<unsigned char>(lower[i]), capital ? i + 32 : i) << i;
        EXPECT_EQ(static_cast<unsigned char>(upper[i]), small ? i - 32 : i) << i;
    }
}

TEST(StringTrim, StripsOnlyTheFourBlanks)
{
    struct Case
    {
        std::string in, out;
    };
    // The vertical tab is not among the stripped characters, and blanks inside the text stay. Text
    // made only of blanks becomes empty.
    const Case cases[] = {
        {" \tx y\r\n", "x y"}, {"\vx\v", "\vx\v"}, {" \n\t\r", ""}, {"", ""}, {"abc", "abc"}, {"  a", "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str::trim(c.in), c.out) << c.in;
}

TEST(StringSplit, KeepsEmptyPieces)
{
    struct Case
    {
        std::string text, separator;
        std::vector<std::string> pieces;
    };
    // A text with n separators gives n + 1 pieces, so "a::b::" ends with an empty one and an empty
    // text still gives one piece. An empty separator matches nowhere and returns the text whole.
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"", ",", {""}},
        {"a,", ",", {"a", ""}},
        {"abc", ",", {"abc"}},
        {"a::b::", "::", {"a", "b", ""}},
        {"a:b", "::", {"a:b"}},
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str::split(c.text, c.separator), c.pieces) << c.text << " / " << c.separator;
}

// Names read from a damaged file go into messages whole: no byte ends or
// breaks the message, and every byte can be told from the text.
TEST(StringPrintable, EscapesControlBytesAndBrokenUtf8)
{
    struct Case
    {
        std::string in, out;
    };
    // An escape has exactly two hex digits. In the line feed case "\x0a" is therefore complete,
    // and the "feed" after it is plain text although its letters are hex digits too. Malformed
    // sequences are escaped byte by byte.
    const Case cases[] = {
        {"WOOD_BAR_LONG_3", "WOOD_BAR_LONG_3"},
        {bytes({'A', 0, 1, '}', 0x7F, 'B'}), "A\\x00\\x01}\\x7fB"},
        {"line\nfeed\ttab\r", "line\\x0afeed\\x09tab\\x0d"},
        // A with diaeresis, the euro sign and a four-byte emoji stay.
        {bytes({0xC3, 0x84, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}),
         bytes({0xC3, 0x84, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80})},
        // A lone continuation byte, a cut sequence, an overlong form and a
        // surrogate are no UTF-8.
        {bytes({'x', 0xA0, 'y'}), "x\\xa0y"},
        {bytes({0xE2, 0x82}), "\\xe2\\x82"},
        {bytes({0xC0, 0x80}), "\\xc0\\x80"},
        {bytes({0xED, 0xA0, 0x80}), "\\xed\\xa0\\x80"},
        {bytes({0xF5, 0x80, 0x80, 0x80}), "\\xf5\\x80\\x80\\x80"},
        {"", ""},
    };
    // The failure message prints the escaped form, so control bytes from the table cannot garble
    // the test output.
    for (const auto& c : cases)
        EXPECT_EQ(str::printable(c.in), c.out) << str::printable(c.in);
}

// The same input in each source encoding, and what every conversion yields.
TEST(StringConversion, DecodeEncodeTable)
{
    struct Case
    {
        const char* what;
        std::string utf8;
        U32 codePoints;
    };
    // A failed decode drops one byte and tries again at the next. With E2 41 41 only E2 is lost
    // and both letters survive; with F0 9F 'x' first F0 goes, then 9F as a stray continuation
    // byte, and 'x' remains.
    const Case fromUtf8[] = {
        {"euro sign", bytes({0xE2, 0x82, 0xAC}), {0x20AC}},
        {"lone FF", bytes({0xFF}), {}},
        {"trailing C3", bytes({'a', 0xC3}), {'a'}},
        {"bad continuation", bytes({0xE2, 0x41, 0x41}), {'A', 'A'}},
        {"truncated before ascii", bytes({0xF0, 0x9F, 'x'}), {'x'}},
        {"overlong slash", bytes({0xC0, 0xAF, 'z'}), {'z'}},
        {"overlong 3-byte", bytes({0xE0, 0x80, 0xAF}), {}},
        {"surrogate in utf-8", bytes({0xED, 0xA0, 0x80, 'q'}), {'q'}},
        {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), {}},
        {"largest code point", bytes({0xF4, 0x8F, 0xBF, 0xBF}), {0x10FFFF}},
        {"stray continuation", bytes({0x80, 'b'}), {'b'}},
        {"emoji", bytes({0xF0, 0x9F, 0x98, 0x80}), {0x1F600}},
        {"mixed", bytes({'h', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}), {'h', 0xE9, 0x20AC}},
    };
    // Each input is decoded directly, by way of UTF-16 and by way of a wide string; all three must
    // agree, so malformed bytes have to vanish on every route.
    for (const auto& c : fromUtf8) {
        EXPECT_EQ(str::toUTF32string(c.utf8), c.codePoints) << c.what;
        EXPECT_EQ(str::toUTF32string(str::toUTF16string(c.utf8)), c.codePoints) << c.what;
        EXPECT_EQ(str::toUTF32string(str::towstring(c.utf8)), c.codePoints) << c.what;
    }

    struct Utf16Case
    {
        const char* what;
        U16 units;
        U32 codePoints;
    };
    // A high surrogate without a low one after it is dropped alone. With D83D D83D DE00 the first
    // unit goes and the second forms the pair: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
    const Utf16Case fromUtf16[] = {
        {"surrogate pair", {0xD83D, 0xDE00}, {0x1F600}},
        {"lone high at end", {'a', 0xD83D}, {'a'}},
        {"high then letter", {0xD83D, 'A'}, {'A'}},
        {"lone low", {0xDE00, 'B'}, {'B'}},
        {"two highs then low", {0xD83D, 0xD83D, 0xDE00}, {0x1F600}},
        {"bmp", {0x20AC, 0x41}, {0x20AC, 0x41}},
    };
    for (const auto& c : fromUtf16) {
        EXPECT_EQ(str::toUTF32string(c.units), c.codePoints) << c.what;
        EXPECT_EQ(str::toUTF32string(str::toUTF8string(c.units)), c.codePoints) << c.what;
        EXPECT_EQ(str::toUTF32string(str::towstring(c.units)), c.codePoints) << c.what;
    }

    struct Utf32Case
    {
        const char* what;
        U32 codePoints;
        std::string utf8;
        U16 utf16;
    };
    // The two-byte edge row covers the change of UTF-8 length: 0x7F takes one byte, 0x80 and 0x7FF
    // two, 0x800 three.
    const Utf32Case fromUtf32[] = {
        {"emoji", {0x1F600}, bytes({0xF0, 0x9F, 0x98, 0x80}), {0xD83D, 0xDE00}},
        {"euro", {0x20AC}, bytes({0xE2, 0x82, 0xAC}), {0x20AC}},
        // UTF-8 writes every value up to 0x1FFFFF, UTF-16 a surrogate as its one unit;
        // UTF-16 has no pair for a value above U+10FFFF.
        {"U+110000", {'a', 0x110000, 'b'}, bytes({'a', 0xF4, 0x90, 0x80, 0x80, 'b'}), {'a', 'b'}},
        {"0x1FFFFF", {0x1FFFFF}, bytes({0xF7, 0xBF, 0xBF, 0xBF}), {}},
        {"U+200000 dropped", {0x200000}, "", {}},
        {"lone high surrogate", {0xD800, 'c'}, bytes({0xED, 0xA0, 0x80, 'c'}), {0xD800, 'c'}},
        {"lone low surrogate", {0xDFFF}, bytes({0xED, 0xBF, 0xBF}), {0xDFFF}},
        {"negative dropped", {0xFFFFFFFFu}, "", {}},
        {"two-byte edge", {0x7F, 0x80, 0x7FF, 0x800}, bytes({0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80}),
         {0x7F, 0x80, 0x7FF, 0x800}},
    };
    for (const auto& c : fromUtf32) {
        EXPECT_EQ(str::toUTF8string(c.codePoints), c.utf8) << c.what;
        EXPECT_EQ(str::toUTF16string(c.codePoints), c.utf16) << c.what;
        // The wide string must carry every value unchanged, even 0x200000 and 0xFFFFFFFF, which
        // takes a wchar_t of 32 bits. Such values are lost only in the later step to UTF-8 or
        // UTF-16.
        const std::wstring wide = str::towstring(c.codePoints);
        EXPECT_EQ(str::toUTF32string(wide), c.codePoints) << c.what;
        EXPECT_EQ(str::toUTF8string(wide), c.utf8) << c.what;
        EXPECT_EQ(str::toUTF16string(wide), c.utf16) << c.what;
    }
}

// Encoders write what they are given as long as it has a form in the target; the
// strict decoders still refuse surrogates and values above U+10FFFF one unit at a time.
TEST(UTFConverter, EncodersWriteSurrogatesAndValuesAboveTheUnicodeRange)
{
    struct Case
    {
        UTFConverter::EncodingType type;
        int codePoint;
        bool ok;
        std::vector<unsigned char> written;
    };
    // Four UTF-8 bytes carry 21 bits, so 0x1FFFFF is the last value that fits. For UTF-16 the
    // limit is 0x10FFFF: less 0x10000 it leaves 0xFFFFF, whose two halves of ten bits give DBFF
    // and DFFF.
    const Case cases[] = {
        {UTFConverter::ENCODING_UTF8, 0xD800, true, {0xED, 0xA0, 0x80}},
        {UTFConverter::ENCODING_UTF8, 0xDFFF, true, {0xED, 0xBF, 0xBF}},
        {UTFConverter::ENCODING_UTF8, 0x10FFFF, true, {0xF4, 0x8F, 0xBF, 0xBF}},
        {UTFConverter::ENCODING_UTF8, 0x110000, true, {0xF4, 0x90, 0x80, 0x80}},
        {UTFConverter::ENCODING_UTF8, 0x1FFFFF, true, {0xF7, 0xBF, 0xBF, 0xBF}},
        {UTFConverter::ENCODING_UTF8, 0x200000, false, {}},
        {UTFConverter::ENCODING_UTF8, -1, false, {}},
        {UTFConverter::ENCODING_UTF16_BE, 0xD800, true, {0xD8, 0x00}},
        {UTFConverter::ENCODING_UTF16_LE, 0xDC01, true, {0x01, 0xDC}},
        {UTFConverter::ENCODING_UTF16_BE, 0x10FFFF, true, {0xDB, 0xFF, 0xDF, 0xFF}},
        {UTFConverter::ENCODING_UTF16_BE, 0x110000, false, {}},
        {UTFConverter::ENCODING_UTF16_BE, -1, false, {}},
        {UTFConverter::ENCODING_UTF32_BE, 0x110000, true, {0x00, 0x11, 0x00, 0x00}},
        {UTFConverter::ENCODING_UTF32_LE, 0xD800, true, {0x00, 0xD8, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        const UTFConverter converter(c.type);
        unsigned char room[4] = {};
        // encode has to set this on failure too, to 0, because the range from room to room +
        // written is read in every case.
        int written = -1;
        EXPECT_EQ(c.ok, converter.encode(room, room + 4, &written, c.codePoint)) << int(c.type) << " " << c.codePoint;
        EXPECT_EQ(std::vector<unsigned char>(room, room + written), c.written) << int(c.type) << " " << c.codePoint;
        const bool outsideUnicode = (c.codePoint >= 0xD800 && c.codePoint <= 0xDFFF) || c.codePoint > 0x10FFFF;
        if (c.ok && c.type == UTFConverter::ENCODING_UTF8 && outsideUnicode) {
            // Only the UTF-8 rows that succeeded with a surrogate or a value above U+10FFFF are
            // decoded again. The decoder must refuse them and report one byte used, so that a
            // caller can resume at the next byte.
            int used = 0;
            int cp = 0;
            EXPECT_FALSE(converter.decode(room, room + written, &used, &cp)) << c.codePoint;
            EXPECT_EQ(1, used);
        }
    }
    // What the UTF-8 encoder now writes, the UTF-8 decoder still skips byte by byte.
    EXPECT_EQ(U32({'x'}), str::toUTF32string(str::toUTF8string(U32({0xD800, 0x110000, 'x'}))));
}

TEST(UTFConverter, ReportsBytesUsedAndHonoursByteOrder)
{
    struct Case
    {
        UTFConverter::EncodingType type;
        std::vector<unsigned char> input;
        bool ok;
        int used;
        int codePoint;
    };
    // The used count tells a caller how to go on after a failure. It is 0 when the input ends
    // before one whole unit, so there is nothing to step over; 1 for a bad UTF-8 lead; and 2 for a
    // lone UTF-16 high surrogate, which is a whole unit. ASCII decoding passes 0xE9 through as its
    // own value.
    const Case cases[] = {
        {UTFConverter::ENCODING_ASCII, {0xE9}, true, 1, 0xE9},
        {UTFConverter::ENCODING_ASCII, {}, false, 0, 0},
        {UTFConverter::ENCODING_UTF8, {}, false, 0, 0},
        {UTFConverter::ENCODING_UTF8, {0xE2, 0x41, 0x41}, false, 1, 0},
        {UTFConverter::ENCODING_UTF8, {0xE2, 0x82, 0xAC, 0x41}, true, 3, 0x20AC},
        {UTFConverter::ENCODING_UTF16_BE, {0x20, 0xAC}, true, 2, 0x20AC},
        {UTFConverter::ENCODING_UTF16_LE, {0xAC, 0x20}, true, 2, 0x20AC},
        {UTFConverter::ENCODING_UTF16_BE, {0xD8, 0x3D, 0xDE, 0x00}, true, 4, 0x1F600},
        {UTFConverter::ENCODING_UTF16_BE, {0xD8, 0x3D}, false, 2, 0},
        {UTFConverter::ENCODING_UTF16_BE, {0xD8}, false, 0, 0},
        {UTFConverter::ENCODING_UTF32_BE, {0x00, 0x01, 0xF6, 0x00}, true, 4, 0x1F600},
        {UTFConverter::ENCODING_UTF32_LE, {0x00, 0xF6, 0x01, 0x00}, true, 4, 0x1F600},
        {UTFConverter::ENCODING_UTF32_LE, {0x00, 0xF6, 0x01}, false, 0, 0},
    };
    for (const auto& c : cases) {
        const UTFConverter converter(c.type);
        // Starts at a value that no row expects, so a decode that failed to set it would show.
        int used = -1;
        int cp = 0;
        // For an empty vector data() may be null; begin and end are then equal, and decode must
        // see empty input without reading.
        const unsigned char* begin = c.input.data();
        EXPECT_EQ(converter.decode(begin, begin + c.input.size(), &used, &cp), c.ok) << int(c.type);
        EXPECT_EQ(used, c.used) << int(c.type);
        // The code point is compared only after success; the 0 in the failing rows is a filler.
        if (c.ok) {
            EXPECT_EQ(cp, c.codePoint) << int(c.type);
        }
    }

    // The types without a byte order are resolved to little endian when the converter is built.
    EXPECT_EQ(UTFConverter(UTFConverter::ENCODING_UTF16).encoding(), UTFConverter::ENCODING_UTF16_LE);
    EXPECT_EQ(UTFConverter(UTFConverter::ENCODING_UTF32).encoding(), UTFConverter::ENCODING_UTF32_LE);

    unsigned char room[4] = {};
    int written = -1;
    const UTFConverter be16(UTFConverter::ENCODING_UTF16_BE);
    ASSERT_TRUE(be16.encode(room, room + 4, &written, 0x1F600));
    EXPECT_EQ(written, 4);
    EXPECT_EQ(std::vector<unsigned char>(room, room + 4), (std::vector<unsigned char>{0xD8, 0x3D, 0xDE, 0x00}));
    // A pair needs four bytes. With room for three, encode fails as a whole and reports 0 written,
    // not the 2 bytes of the first unit.
    EXPECT_FALSE(be16.encode(room, room + 3, &written, 0x1F600));
    EXPECT_EQ(written, 0);
    const UTFConverter ascii(UTFConverter::ENCODING_ASCII);
    // Encoding to ASCII is stricter than decoding: 0x80 is refused here, though the decoder
    // accepts bytes above 127.
    EXPECT_FALSE(ascii.encode(room, room + 4, &written, 0x80));
    EXPECT_FALSE(ascii.encode(room, room + 4, &written, -1));
    const UTFConverter utf8(UTFConverter::ENCODING_UTF8);
    EXPECT_FALSE(utf8.encode(room, room + 2, &written, 0x20AC));
    EXPECT_TRUE(utf8.encode(room, room + 3, &written, 0x20AC));
    EXPECT_EQ(written, 3);
}

TEST(StringScanDouble, ParsesAndReportsErrors)
{
    struct Case
    {
        const char* text;
        double value;
        int error;
        int endOffset;
    };
    const double inf = HUGE_VAL;
    // endOffset counts from the start of the text, leading blanks included: in "  -12.5e2x" two
    // blanks and seven number characters give 9. Text without a number, such as "abc", is no error
    // but yields 0 with the end at the start. An exponent too large for a double gives infinity
    // with error 0, yet a zero mantissa stays 0. The letter D works as an exponent mark.
    const Case cases[] = {
        {"  -12.5e2x", -1250.0, 0, 9},
        {".x", 0.0, 671, 1},
        {"1e+x", 0.0, 696, 3},
        {"1e", 0.0, 696, 2},
        {"1e400 ", inf, 0, 5},
        {"-1e400", -inf, 0, 6},
        {"abc", 0.0, 0, 0},
        {"+7", 7.0, 0, 2},
        {"3.", 3.0, 0, 2},
        {".25", 0.25, 0, 3},
        {"2D3", 2000.0, 0, 3},
        {"1.5E-2", 0.015, 0, 6},
        {"0e400", 0.0, 0, 5},
        {"123456789e-320", 123456789e-320, 0, 14},
        {"0.1234567890123456789012", 0.1234567890123456789012, 0, 24},
    };
    for (const auto& c : cases) {
        const char* end = nullptr;
        // Starts at -1 so that the rows expecting 0 prove that success writes the error code too.
        int error = -1;
        const double v = str::scanDouble(c.text, &end, &error);
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(end - c.text, c.endOffset) << c.text;
        // Infinity needs an exact comparison, since the difference of two infinities is not a
        // number.
        if (std::isinf(c.value)) {
            EXPECT_EQ(v, c.value) << c.text;
        } else {
            // The tolerance is relative. It becomes 0 for an expected 0, and also for
            // 123456789e-320, where the product is too small for a double, so those rows must
            // match exactly.
            EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-12) << c.text;
        }
    }
    // Null end and error pointers are allowed.
    EXPECT_EQ(str::scanDouble("42", nullptr, nullptr), 42.0);
    // 400 digits exceed the range of a double, so overflow must also be handled without an
    // exponent.
    std::string digits(400, '9');
    EXPECT_EQ(str::scanDouble(digits.c_str(), nullptr, nullptr), inf);
}

TEST(StringScanString, CopiesOneWordIntoTheBuffer)
{
    const char* text = "  word next";
    char buffer[3] = {'x', 'x', 'x'};
    const char* end = nullptr;
    // Skips the two blanks, then stores two characters and the terminating zero in the three
    // bytes. The end still moves past the whole word, 2 + 4 = 6, so the cut-off "rd" is not taken
    // for the next word.
    EXPECT_EQ(str::scanString(text, buffer, 3, &end), 2);
    EXPECT_STREQ(buffer, "wo");
    EXPECT_EQ(end, text + 6);
    char big[16];
    EXPECT_EQ(str::scanString(end, big, sizeof big, &end), 4);
    EXPECT_STREQ(big, "next");
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(str::scanString("   ", big, sizeof big, nullptr), 0);
    EXPECT_STREQ(big, "");
    // A size of 0 leaves no room even for the terminating zero; the result is a count of 0.
    EXPECT_EQ(str::scanString("abc", big, 0, nullptr), 0);
}

TEST(FloatParse, ThrowsOnErrorWithTheText)
{
    EXPECT_FLOAT_EQ(lang::Float::parse("2.5"), 2.5f);
    try {
        lang::Float::parse("1e+x");
        FAIL() << "no exception";
    } catch (const lang::FormatException& e) {
        // The message names Double::parse although Float::parse was called, and it quotes the
        // input in full.
        EXPECT_STREQ(e.what(), "Double::parse(1e+x) failed");
    }
    int error = 0;
    // The code is stored before the exception leaves, so the caller can read it afterwards.
    EXPECT_THROW(lang::Float::parse(".", nullptr, &error), lang::FormatException);
    EXPECT_EQ(error, 671);
    EXPECT_EQ(lang::Float::MAX_VALUE, 3.4028235e38f);
    // This is the smallest normal float, not the smallest positive one; denormal values lie below
    // it.
    EXPECT_EQ(lang::Float::MIN_VALUE, 1.17549435e-38f);
}

} // namespace
