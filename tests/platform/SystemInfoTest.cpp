/*
 * Checks the parsing of os-release text against a fixed sample, then that the machine running the
 * test yields a non-empty name and version.
 */
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(SystemInfoTest, OsReleaseValues)
{
    // PRETTY_NAME stands before NAME and VERSION_ID before ID, so a plain search for "NAME=" or
    // "ID=" would stop in the wrong line.
    const std::string text = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                             "NAME=\"Debian GNU/Linux\"\n"
                             "VERSION_ID=12\n"
                             "  ID='debian'  \n"
                             "HOME_URL=\"https://www.debian.org/\"\n"
                             "ESCAPED=\"a \\\"b\\\" c\"\n"
                             "EMPTY=\n"
                             "NAMEX=wrong\n"
                             "garbage line\n";
    struct Case
    {
        const char* key;
        const char* value;
    };
    // A missing key and an empty value both give "", and NAM must not match NAME by its prefix.
    const Case cases[] = {
        {"NAME", "Debian GNU/Linux"}, {"VERSION_ID", "12"},   {"ID", "debian"},
        {"ESCAPED", "a \"b\" c"},     {"EMPTY", ""},          {"MISSING", ""},
        {"NAM", ""},                  {"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::SystemInfo::osReleaseValue(text, c.key), c.value) << c.key;
    // A quote without its partner stays in the value; the newline does not.
    EXPECT_EQ(platform::SystemInfo::osReleaseValue("NAME=\"unterminated\n", "NAME"), "\"unterminated");
    EXPECT_EQ(platform::SystemInfo::osReleaseValue("", "NAME"), "");
}

TEST(SystemInfoTest, OsNameAndVersionAreKnown)
{
    EXPECT_FALSE(platform::SystemInfo::osName().empty());
    EXPECT_FALSE(platform::SystemInfo::osVersion().empty());
}

} // namespace
