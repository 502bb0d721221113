/*
 * Checks the upper-case hex digest from each form of SHA1::hash, first against known digests and
 * then against the sha1sum tool. The tool comparison concentrates on lengths where the padding
 * needs one more block.
 */
#include "util/SHA1.h"

#include "ExternalTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace
{

// Bytes start 11, 48, 85. As 37 is odd, any 256 in a row take each value once, so longer messages
// include bytes above 127.
std::string message(size_t length)
{
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>((i * 37 + 11) & 0xff);
    return text;
}

} // namespace

TEST(SHA1, FipsExamples)
{
    struct Case
    {
        std::string input;
        const char* digest;
    };
    // The third input is 56 bytes, the shortest length whose padding spills into a second block.
    // The last fills 1000000 / 64 = 15625 blocks exactly, leaving the padding a block of its own.
    const Case cases[] = {
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    };
    for (const Case& c : cases) {
        // Traces the size, as the text itself can be a million characters long.
        SCOPED_TRACE(c.input.size());
        EXPECT_EQ(c.digest, util::SHA1::hash(c.input));
        EXPECT_EQ(c.digest, util::SHA1::hash(c.input.data(), static_cast<int>(c.input.size())));
        EXPECT_EQ(c.digest, util::SHA1::hash(std::vector<char>(c.input.begin(), c.input.end())));
    }
}

TEST(SHA1, EmptyAndNegativeLengthsHashTheEmptyMessage)
{
    const char* empty = "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";
    EXPECT_EQ(empty, util::SHA1::hash(std::vector<char>()));
    EXPECT_EQ(empty, util::SHA1::hash(nullptr, 0));
    // A negative length counts as zero, so the bytes at the pointer play no part.
    EXPECT_EQ(empty, util::SHA1::hash("abc", -5));
}

TEST(SHA1, BytesAboveSevenBitsAndEmbeddedZeros)
{
    // A string's full length counts, zeros included.
    std::string withZero("a\0b", 3);
    EXPECT_NE(util::SHA1::hash(std::string("a")), util::SHA1::hash(withZero));
    EXPECT_EQ(util::SHA1::hash(withZero.data(), 3), util::SHA1::hash(withZero));
}

// Lengths around the padding boundary (56 to 63 bytes need an extra block),
// checked against sha1sum on the machine running the test.
TEST(SHA1, MatchesSha1sumAroundTheBlockBoundary)
{
    if (!toolAvailable("sha1sum"))
        GTEST_SKIP() << "sha1sum not installed";
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Padding takes at least 9 bytes, a marker and an 8-byte length. So 55 + 9 = 64 still fits one
    // block and 56 needs two; likewise 119 fits two and 120 needs three.
    for (size_t length : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u}) {
        SCOPED_TRACE(length);
        std::string text = message(length);
        writeFile(dir.file("m"), std::vector<unsigned char>(text.begin(), text.end()));
        // sha1sum prints 40 hex digits followed by the file name, so only the digits are kept.
        std::string expected = commandOutput("sha1sum " + dir.file("m")).substr(0, 40);
        // The tool writes lower case and hash writes upper case. The lambda takes unsigned char
        // because toupper is undefined for negative values other than EOF.
        std::transform(expected.begin(), expected.end(), expected.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // Output cut short by a failed command stops the test here, before it can pass for a wrong
        // digest.
        ASSERT_EQ(40u, expected.size());
        EXPECT_EQ(expected, util::SHA1::hash(text));
    }
}
