/*
 * Feeds pf::DeviceID files with good and bad content and checks the bytes and the hash it gives. A
 * good file holds 32 hex digits, which become 16 bytes; anything else gives the text "unavailable"
 * and that text's own fixed hash. The last test uses the machine's real id, so it checks only form
 * and stability.
 */
#include "pf/DeviceID.h"

#include "io/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const char* const UNAVAILABLE_HASH = "1D5EE313D50A7F8AEDF787B5A6C029EF09906C69";

TEST(DeviceIDTest, HashOfTheSixteenBytesOfTheIdFile)
{
    struct Case
    {
        const char* content;
        const char* hash;
    };
    // The first two rows share a hash, so the closing newline is not part of the id. The third
    // mixes lower and upper case digits, and both are accepted.
    const Case cases[] = {
        {"00112233445566778899aabbccddeeff\n", "739E0E8490EACBCB2EA11D4A5DBEFBAE888B092E"},
        {"00112233445566778899aabbccddeeff", "739E0E8490EACBCB2EA11D4A5DBEFBAE888B092E"},
        {"0123456789abcdef0123456789ABCDEF\n", "2DF9E5A437011D8DDD554BB874936F1FD94E7CF1"},
    };
    testing_io::TempFolder folder;
    for (const Case& c : cases) {
        folder.write("machine-id", c.content);
        pf::DeviceID id(folder.file("machine-id"));
        const std::vector<char> bytes = id.getDeviceID();
        ASSERT_EQ(bytes.size(), 16u) << c.content;
        EXPECT_EQ(id.getDeviceIDHash(), c.hash) << c.content;
    }
    folder.write("machine-id", "00112233445566778899aabbccddeeff\n");
    const std::vector<char> bytes = pf::DeviceID(folder.file("machine-id")).getDeviceID();
    // Two digits make one byte, in file order: the sixth pair, 55, is byte 5. The casts are needed
    // because plain char may be signed, and 0xff would then compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(bytes[5]), 0x55);
    EXPECT_EQ(static_cast<unsigned char>(bytes[15]), 0xff);
}

TEST(DeviceIDTest, UnreadableOrMalformedIdGivesUnavailable)
{
    // The row with a space has 32 valid digits, so it shows that a gap is not skipped. The 34
    // digit row shows that a longer id is refused, not cut to 16 bytes.
    const char* const contents[] = {
        "",
        "\n",
        "00112233445566778899aabbccddeef\n",   // 31 digits
        "00112233445566778899aabbccddeeff00\n", // 34 digits
        "00112233445566778899aabbccddeegg\n",   // not hex
        "0011223344556677 8899aabbccddeeff",
        "uninitialized\n",
    };
    testing_io::TempFolder folder;
    for (const char* content : contents) {
        folder.write("machine-id", content);
        pf::DeviceID id(folder.file("machine-id"));
        const std::vector<char> bytes = id.getDeviceID();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "unavailable") << content;
        EXPECT_EQ(id.getDeviceIDHash(), UNAVAILABLE_HASH) << content;
    }
    pf::DeviceID missing(folder.file("no-such-file"));
    EXPECT_EQ(missing.getDeviceIDHash(), UNAVAILABLE_HASH);
    // A folder exists at this path but cannot be read as a file, which is a different failure from
    // a missing name.
    pf::DeviceID folderAsFile(folder.path());
    EXPECT_EQ(folderAsFile.getDeviceIDHash(), UNAVAILABLE_HASH);
    EXPECT_EQ(pf::DeviceID::emptyID(), "unavailable");
}

TEST(DeviceIDTest, MachineIdIsStableAndWellFormed)
{
    pf::DeviceID id;
    const std::string hash = id.getDeviceIDHash();
    // UNAVAILABLE_HASH has the same form, 40 upper case hex digits, so these checks do not depend
    // on whether the machine has an id.
    EXPECT_EQ(hash.size(), 40u);
    EXPECT_EQ(hash.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(pf::DeviceID().getDeviceIDHash(), hash);
    EXPECT_TRUE(pf::DeviceID::isSupported());
}

} // namespace
