/*
 * Checks that bytes become two upper-case hex digits each and that decoding restores them, passes
 * over certain characters and throws on others.
 */
#include "util/Base16.h"

#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <string>

TEST(Base16, EncodeHighNibbleFirstInUpperCase)
{
    // The explicit length is needed because the first byte is zero, which would end a plain C
    // string.
    EXPECT_EQ("00FF1A", util::Base16::encode(std::string("\x00\xff\x1a", 3)));
    EXPECT_EQ("", util::Base16::encode(""));
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    std::string text = util::Base16::encode(all);
    EXPECT_EQ(512u, text.size());
    EXPECT_EQ("000102", text.substr(0, 6));
    // Byte 127 starts at offset 127 * 2 = 254. The pair spans the step to 128, where a signed char
    // turns negative.
    EXPECT_EQ("7F80", text.substr(254, 4));
    EXPECT_EQ("FEFF", text.substr(508));
    EXPECT_EQ(all, util::Base16::decode(text));
}

TEST(Base16, DecodeSkipsBlanksAndDropsIncompleteUnits)
{
    const std::string bytes("\x00\xff\x1a", 3);
    struct Case
    {
        const char* text;
        std::string expected;
    };
    // In "0=FF" the equals sign discards the waiting 0, and decoding goes on with a fresh pair.
    const Case cases[] = {
        {"00FF1A", bytes},
        {"00 FF\r\n1A", bytes},
        {"0 0FF1\nA", bytes}, // blanks inside a pair do not split it
        {"00FF1A0", bytes},   // a lone last digit yields nothing
        {"0=FF", std::string("\xff", 1)},
        {"", ""},
        {"=", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, util::Base16::decode(c.text));
    }
}

TEST(Base16, DecodeRejectsCharactersOutsideTheAlphabet)
{
    struct Case
    {
        std::string text;
        const char* message;
    };
    // The message gives the character's unsigned code, so 0xe9 reads 233 and not -23. Lower-case
    // digits are refused, and so is a tab, unlike a space or line break.
    const Case cases[] = {
        {"ff", "BaseN::decode: Bad character in input: 102"},
        {"0G", "BaseN::decode: Bad character in input: 71"},
        {"00\t", "BaseN::decode: Bad character in input: 9"},
        {std::string("A\xe9", 2), "BaseN::decode: Bad character in input: 233"},
    };
    for (const Case& c : cases) {
        try {
            util::Base16::decode(c.text);
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const lang::Exception& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
}
