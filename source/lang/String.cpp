/*
 * Converts text between encodings, cleans and splits strings, and scans numbers and words from
 * zero-terminated text. Most conversions share one template loop that turns each input sequence
 * into a code point and encodes it for the target; between two 32-bit forms the values are copied
 * straight across. The converters are constants built on first use, and no call leaves changed
 * state behind for the next. Both scanners report where they stopped through an end pointer, so a
 * caller can continue from there.
 */
#include "lang/String.h"
#include "lang/UTFConverter.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace lang
{
namespace string
{

const double FRAC_TABLE[18] = {1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,
                               1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18};

namespace
{

// Narrower than isSpace: trim leaves vertical tabs and form feeds in place.
const char* const TRIM_SET = " \n\t\r";

bool isSpace(char c)
{
    // The C locale's isspace set, without the locale lookup.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Walks a source of code units, decoding with `from` (or taking each unit as
// a code point when from is null), and appends what `to` encodes.
template <class Out, class In>
Out convert(const In& source, const UTFConverter* from, const UTFConverter& to)
{
    Out out;
    out.reserve(source.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(source.data());
    // Positions and used count bytes, not units, because the converters work on bytes.
    const unsigned char* end = p + source.size() * sizeof(typename In::value_type);
    while (p < end) {
        int cp = 0;
        int used = sizeof(typename In::value_type);
        bool ok = true;
        if (from) {
            ok = from->decode(p, end, &used, &cp);
            // Stepping at least one unit keeps the loop finite and resumes decoding right after
            // the bad unit.
            if (!ok || used <= 0)
                used = sizeof(typename In::value_type);
        } else {
            typename In::value_type unit;
            std::memcpy(&unit, p, sizeof unit);
            cp = static_cast<int>(unit);
        }
        p += used;
        if (!ok)
            continue;
        unsigned char scratch[4];
        int written = 0;
        if (!to.encode(scratch, scratch + sizeof scratch, &written, cp))
            continue;
        // Repacks the encoded bytes into output units: 4 bytes become four chars, two 16-bit units
        // or one 32-bit unit.
        for (int i = 0; i + int(sizeof(typename Out::value_type)) <= written;
             i += int(sizeof(typename Out::value_type))) {
            typename Out::value_type unit;
            std::memcpy(&unit, scratch + i, sizeof unit);
            out.push_back(unit);
        }
    }
    return out;
}

// Casts unit by unit, so the length stays the same and, unlike in convert, no value is dropped,
// even one that is not a valid code point.
template <class Out, class In> Out copyValues(const In& source)
{
    Out out;
    out.reserve(source.size());
    for (auto unit : source)
        out.push_back(static_cast<typename Out::value_type>(unit));
    return out;
}

// A function-local static is ready even when a conversion runs during the static initialization of
// another source file.
const UTFConverter& utf8()
{
    static const UTFConverter converter(UTFConverter::ENCODING_UTF8);
    return converter;
}

const UTFConverter& utf16()
{
    static const UTFConverter converter(UTFConverter::ENCODING_UTF16);
    return converter;
}

const UTFConverter& utf32()
{
    static const UTFConverter converter(UTFConverter::ENCODING_UTF32);
    return converter;
}

} // namespace

std::string tolower(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

std::string toupper(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

std::string trim(const std::string& text)
{
    const std::string::size_type first = text.find_first_not_of(TRIM_SET);
    // Empty or all-blank text stops here; substr would throw on npos. Once a first character
    // exists, the search for the last one must succeed too.
    if (first == std::string::npos)
        return std::string();
    const std::string::size_type last = text.find_last_not_of(TRIM_SET);
    return text.substr(first, last - first + 1);
}

namespace
{

// The length of the well-formed UTF-8 sequence at text[i] (2 to 4 bytes), or 0.
size_t utf8Sequence(const std::string& text, size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    // Bounds of the second byte, narrowed for four leads: E0 and F0 to refuse overlong forms, ED
    // to refuse surrogates, F4 to stop at U+10FFFF. For example, E0 80 80 is refused because 80 is
    // below A0.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII, so they end in the 0 case, as do stray
    // continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

} // namespace

std::string printable(const std::string& text)
{
    static const char HEX[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            shown.push_back(char(byte));
            ++i;
            continue;
        }
        if (const size_t length = byte >= 0x80 ? utf8Sequence(text, i) : 0) {
            shown.append(text, i, length);
            i += length;
            continue;
        }
        // Escapes a single byte and looks again at the next one, so a broken sequence loses
        // nothing readable after it: C3 followed by 'A' shows as \xc3A.
        shown += "\\x";
        shown.push_back(HEX[byte >> 4]);
        shown.push_back(HEX[byte & 15]);
        ++i;
    }
    return shown;
}

std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    // An empty separator would match at start every time, and the loop below would never advance.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type at = text.find(separator, start);
        if (at == std::string::npos)
            break;
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    // The rest is added even when empty: "a," gives "a" and "", and an empty text gives one empty
    // piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

// No decoder is passed since each unit already is a code point.
std::string toUTF8string(const std::basic_string<unsigned int>& text)
{
    return convert<std::string>(text, nullptr, utf8());
}

std::string toUTF8string(const std::basic_string<unsigned short>& text)
{
    return convert<std::string>(text, &utf16(), utf8());
}

// Taking each wide unit as a code point relies on the 32-bit wchar_t asserted in towstring below.
std::string toUTF8string(const std::wstring& text) { return convert<std::string>(text, nullptr, utf8()); }

std::basic_string<unsigned short> toUTF16string(const std::string& text)
{
    return convert<std::basic_string<unsigned short>>(text, &utf8(), utf16());
}

std::basic_string<unsigned short> toUTF16string(const std::basic_string<unsigned int>& text)
{
    return convert<std::basic_string<unsigned short>>(text, nullptr, utf16());
}

std::basic_string<unsigned short> toUTF16string(const std::wstring& text)
{
    return convert<std::basic_string<unsigned short>>(text, nullptr, utf16());
}

std::basic_string<unsigned int> toUTF32string(const std::string& text)
{
    return convert<std::basic_string<unsigned int>>(text, &utf8(), utf32());
}

// A surrogate pair is two input units but one code point, so this has to decode where the wide
// overload can copy.
std::basic_string<unsigned int> toUTF32string(const std::basic_string<unsigned short>& text)
{
    return convert<std::basic_string<unsigned int>>(text, &utf16(), utf32());
}

std::basic_string<unsigned int> toUTF32string(const std::wstring& text)
{
    return copyValues<std::basic_string<unsigned int>>(text);
}

std::wstring towstring(const std::string& text)
{
    // With a 16-bit wchar_t, convert would split each 4-byte code point into two units.
    static_assert(sizeof(wchar_t) == 4, "wide strings are expected to hold 32-bit code points");
    return convert<std::wstring>(text, &utf8(), utf32());
}

std::wstring towstring(const std::basic_string<unsigned short>& text)
{
    return convert<std::wstring>(text, &utf16(), utf32());
}

std::wstring towstring(const std::basic_string<unsigned int>& text) { return copyValues<std::wstring>(text); }

double scanDouble(const char* text, const char** end, int* error)
{
    int localError = 0;
    // Redirecting a null error to a local lets the code below write it without further checks.
    if (!error)
        error = &localError;
    *error = SCAN_OK;
    const char* p = text;
    // Reads p at the moment of the call, so end gets the current position on success and on
    // failure alike.
    auto finish = [&](double value) {
        if (end)
            *end = p;
        return value;
    };
    auto fail = [&](int code) {
        *error = code;
        return finish(0.0);
    };

    while (isSpace(*p))
        ++p;
    double sign = 1.0;
    if (*p == '+' || *p == '-') {
        if (*p == '-')
            sign = -1.0;
        ++p;
    }

    double value = 0.0;
    bool overflow = false;
    bool integerDigits = false;
    while (isDigit(*p)) {
        integerDigits = true;
        value = value * 10.0 + (*p - '0');
        // The flag stays set while the remaining digits are consumed, so end still lands after the
        // whole number. The exponent is then parsed but not applied.
        if (value >= DBL_MAX)
            overflow = true;
        ++p;
    }

    if (*p == '.') {
        ++p;
        // A point needs a digit on at least one side: "5." and ".5" pass, "." alone fails.
        if (!integerDigits && !isDigit(*p))
            return fail(SCAN_NO_DIGIT_AFTER_POINT);
        double scale = 1.0;
        for (int k = 0; isDigit(*p); ++k, ++p) {
            // Table entries avoid the rounding error that repeated multiplication by 0.1 builds
            // up; from the 19th digit on, the scale continues from 1e-18. ".25" adds 2 * 0.1 and 5
            // * 0.01.
            scale = k < 18 ? FRAC_TABLE[k] : scale * 0.1;
            value += (*p - '0') * scale;
        }
    }

    if (*p == 'D' || *p == 'E' || *p == 'd' || *p == 'e') {
        ++p;
        int exponentSign = 1;
        if (*p == '+' || *p == '-') {
            if (*p == '-')
                exponentSign = -1;
            ++p;
        }
        // The end of the text counts as a missing digit too.
        if (!isDigit(*p))
            return fail(SCAN_NO_EXPONENT_DIGIT);
        // The cap below keeps this at 999999 or less, so it cannot overflow an int, while further
        // digits are still consumed.
        int exponent = 0;
        while (isDigit(*p)) {
            // Beyond this the result is 0 or infinite anyway.
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        exponent *= exponentSign;
        // Zero is left out because 0 times an infinite power would give NaN; "0e9999" stays 0.
        if (value != 0.0 && !overflow) {
            // Two factors, so that a large mantissa with a very small exponent
            // (or the reverse) does not pass through 0 or infinity on the way.
            const int half = exponent / 2;
            // An exponent of -7 splits into -3 and -4. The halves never have opposite signs, so
            // one cannot become infinite while the other becomes 0.
            value = value * std::pow(10.0, half) * std::pow(10.0, exponent - half);
            if (std::fabs(value) >= DBL_MAX)
                overflow = true;
        }
    }

    // Overflow is a result, not an error: the code stays SCAN_OK and the sign is kept.
    if (overflow)
        return finish(sign * HUGE_VAL);
    return finish(sign * value);
}

int scanString(const char* text, char* buffer, int size, const char** end)
{
    const char* p = text;
    while (isSpace(*p))
        ++p;
    int copied = 0;
    while (*p && !isSpace(*p)) {
        // Characters that do not fit are still walked over, so end passes the whole run: "hello"
        // with size 4 stores "hel", returns 3 and leaves end after the 'o'.
        if (copied < size - 1)
            buffer[copied++] = *p;
        ++p;
    }
    // copied is at most size - 1 here, so the zero stays inside the buffer; a size of 1 stores
    // just the zero.
    if (size >= 1)
        buffer[copied] = 0;
    if (end)
        *end = p;
    return copied;
}

} // namespace string
} // namespace lang
