#pragma once

#include <string>
#include <vector>

namespace lang
{

// The engine's small text toolbox. std::string holds UTF-8 (or plain bytes);
// UTF-16 strings hold 16-bit units in the platform's byte order; UTF-32 and
// wide strings hold code points. Conversions never fail as a whole: input that
// does not decode is skipped one unit at a time and code points the target
// cannot encode are dropped.
namespace string
{

// Entry k is 10^-(k+1); the scale of the first fraction digits of scanDouble.
extern const double FRAC_TABLE[18];

// Error codes of scanDouble (any nonzero code means failure).
enum ScanError
{
    SCAN_OK = 0,
    SCAN_BAD_INTEGER_DIGIT = 663,
    SCAN_NO_DIGIT_AFTER_POINT = 671,
    SCAN_BAD_FRACTION_DIGIT = 684,
    SCAN_NO_EXPONENT_DIGIT = 696,
    SCAN_BAD_EXPONENT_DIGIT = 697
};

// ASCII case mapping; bytes outside 'A'-'Z' / 'a'-'z' (UTF-8 included) stay.
std::string tolower(const std::string& text);
std::string toupper(const std::string& text);

// The text without leading and trailing " \n\t\r".
std::string trim(const std::string& text);

// The text as a message shows bytes read from a file: each control byte
// (below 0x20, and 0x7F) and each byte that is not part of well-formed UTF-8
// is written as a backslash, an x and two lower-case hex digits (\x00 for a
// zero byte), so that a zero byte does not end the message, a line feed does
// not break it and every byte can be told. Printable ASCII and UTF-8 stay.
std::string printable(const std::string& text);

// The pieces between occurrences of the whole separator, empty pieces kept;
// never empty. An empty separator gives the text itself as the only piece.
std::vector<std::string> split(const std::string& text, const std::string& separator);

std::string toUTF8string(const std::basic_string<unsigned int>& text);
std::string toUTF8string(const std::basic_string<unsigned short>& text);
std::string toUTF8string(const std::wstring& text);

std::basic_string<unsigned short> toUTF16string(const std::string& text);
std::basic_string<unsigned short> toUTF16string(const std::basic_string<unsigned int>& text);
std::basic_string<unsigned short> toUTF16string(const std::wstring& text);

std::basic_string<unsigned int> toUTF32string(const std::string& text);
std::basic_string<unsigned int> toUTF32string(const std::basic_string<unsigned short>& text);
std::basic_string<unsigned int> toUTF32string(const std::wstring& text);

std::wstring towstring(const std::string& text);
std::wstring towstring(const std::basic_string<unsigned short>& text);
std::wstring towstring(const std::basic_string<unsigned int>& text);

// Parses [white space][sign]digits[.digits][(e|E|d|D)[sign]digits]. end (may
// be null) receives the position where the scan stopped; error (may be null)
// receives 0 or a ScanError code, in which case the result is 0. A text
// without digits gives 0 and no error; overflow gives +-infinity.
double scanDouble(const char* text, const char** end, int* error);

// Skips white space and copies the following run of non-white-space
// characters into buffer (at most size - 1 of them, then a zero). end (may be
// null) receives the position just after the whole run. Returns the number of
// characters copied; a size below 1 copies and writes nothing.
int scanString(const char* text, char* buffer, int size, const char** end);

} // namespace string

} // namespace lang
