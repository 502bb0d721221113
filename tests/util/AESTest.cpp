/*
 * Runs the CBC block cipher and the padding AES class built over it against published vectors,
 * hand-made blocks and the openssl tool. Neither class is handed an IV here, so foldIV works the
 * vectors' IV into the data instead. rawBlock encrypts through the lower-level cipher, which adds
 * no padding, so the decrypt tests can choose exactly which trailing bytes the padding check sees.
 * Inputs come from fixed formulas, so a failure repeats on the next run.
 */
#include "util/AES.h"

#include "ExternalTool.h"
#include "TestHex.h"
#include "lang/Exception.h"
#include "util/AESBlockCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using testhex::bytes;
using testhex::hex;

namespace
{

// NIST SP 800-38A, F.2.1 to F.2.6: CBC with the IV below.
const char* const NIST_IV = "000102030405060708090a0b0c0d0e0f";
// Four whole 16-byte blocks: the block cipher is asked for 4 blocks, while the padding class turns
// the 64 bytes into 80.
const char* const NIST_PLAIN = "6bc1bee22e409f96e93d7e117393172a"
                               "ae2d8a571e03ac9c9eb76fac45af8e51"
                               "30c81c46a35ce411e5fbc1191a0a52ef"
                               "f69f2445df4f9b17ad2b417be66c3710";

// One key size with its expected ciphertext. The tests derive the key size from the length of key,
// so 48 hex digits mean 24 bytes, or 192 bits.
struct NistCase
{
    const char* name;
    const char* key;
    // Compared as text with the result of hex(), so its letter case has to match what hex()
    // writes.
    const char* cipher;
};

const NistCase NIST_CASES[] = {
    {"CBC-AES128", "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"CBC-AES192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {"CBC-AES256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

// The chain starts from zeros, so a vector's IV is folded into the first
// plaintext block (and out of the first deciphered block).
std::vector<unsigned char> foldIV(std::vector<unsigned char> data)
{
    // XOR undoes itself, which is why the same function serves before encryption and after
    // decryption. The second plaintext byte 0xc1 becomes 0xc1 ^ 0x01 = 0xc0, and folding again
    // gives 0xc1 back.
    std::vector<unsigned char> iv = bytes(NIST_IV);
    // Touches the first 16 bytes only, so data must hold at least one block.
    for (size_t i = 0; i < iv.size(); ++i)
        data[i] ^= iv[i];
    return data;
}

// Repeatable test bytes. With seed 1 they start 7, 138, 13. Since 131 * 256 is a multiple of 256,
// the first term alone would repeat after 256 bytes; adding i >> 8 makes byte 256 an 8 where byte
// 0 is a 7.
std::vector<unsigned char> pattern(size_t length, unsigned seed)
{
    std::vector<unsigned char> data(length);
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<unsigned char>((i * 131 + seed * 7 + (i >> 8)) & 0xff);
    return data;
}

// Constructs a cipher only to see whether the key is refused, and returns a marker text when it is
// accepted. Exceptions of other types pass through and fail the test.
std::string messageOf(const std::vector<unsigned char>& key, util::AES::KeyLengthBits bits)
{
    try {
        util::AES aes(key, bits);
    } catch (const lang::Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

// A ciphertext whose single block deciphers to plain exactly (no padding added).
std::vector<unsigned char> rawBlock(const std::vector<unsigned char>& key, const std::vector<unsigned char>& plain)
{
    util::cipher::AES block;
    // The order matters: the sizes are set first, then the key, then data is processed.
    block.SetParameters(static_cast<int>(key.size()) * 8, 128);
    block.StartEncryption(key.data());
    std::vector<unsigned char> out(plain.size());
    // plain must be whole blocks, since size / 16 drops a remainder. Callers pass 16 or 32 bytes,
    // the latter as two chained blocks.
    block.Encrypt(plain.data(), out.data(), plain.size() / 16, util::cipher::AES::CBC);
    return out;
}

} // namespace

TEST(AESBlockCipher, NistCbcVectorsBothWays)
{
    for (const NistCase& c : NIST_CASES) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> key = bytes(c.key);
        util::cipher::AES block;
        ASSERT_TRUE(block.SetParameters(static_cast<int>(key.size()) * 8, 128));
        // AES uses 10, 12 or 14 rounds: 16 / 4 + 6 = 10, 24 / 4 + 6 = 12 and 32 / 4 + 6 = 14.
        EXPECT_EQ(block.rounds(), static_cast<int>(key.size()) / 4 + 6);

        std::vector<unsigned char> plain = foldIV(bytes(NIST_PLAIN));
        std::vector<unsigned char> out(plain.size());
        block.StartEncryption(key.data());
        block.Encrypt(plain.data(), out.data(), 4, util::cipher::AES::CBC);
        EXPECT_EQ(c.cipher, hex(out));

        std::vector<unsigned char> back = bytes(c.cipher);
        // The same object now changes direction. The first block comes out right only from a zero
        // chain, so nothing of the encryption above may carry over.
        block.StartDecryption(key.data());
        // CBC XORs each ciphertext block into the following block's result, so working in place
        // needs that block kept before it is overwritten.
        block.Decrypt(back.data(), back.data(), 4, util::cipher::AES::CBC); // in place
        EXPECT_EQ(NIST_PLAIN, hex(foldIV(back)));
    }
}

TEST(AESBlockCipher, RejectedParametersDisableTheCipher)
{
    // Pairs of key bits and block bits. A 160-bit key and a 192-bit block are sizes that Rijndael
    // allows but AES does not.
    const int bad[][2] = {{64, 128}, {128, 64}, {160, 128}, {128, 192}, {0, 0}};
    for (const auto& p : bad) {
        util::cipher::AES block;
        EXPECT_FALSE(block.SetParameters(p[0], p[1]));
        EXPECT_EQ(0, block.rounds());
        // As long as the largest AES key, so reading a key of any AES size stays within the array.
        unsigned char key[32] = {1};
        unsigned char data[16] = {7};
        block.StartEncryption(key);
        block.Encrypt(data, data, 1, util::cipher::AES::CBC);
        // After a refusal the later calls must do nothing: the data was encrypted in place, so an
        // active cipher would have changed it.
        EXPECT_EQ(7, data[0]);
    }
}

TEST(AES, FacadeMatchesNistVectorsBeforeItsPaddingBlock)
{
    for (const NistCase& c : NIST_CASES) {
        SCOPED_TRACE(c.name);
        util::AES aes(bytes(c.key));
        std::vector<unsigned char> out;
        aes.encrypt(foldIV(bytes(NIST_PLAIN)), out);
        // The 64 input bytes already fill their blocks, so padding adds a full block: 64 + 16 =
        // 80.
        ASSERT_EQ(80u, out.size());
        // CBC chains forwards only, so the added block cannot alter the four before it, and they
        // must equal the vector.
        EXPECT_EQ(c.cipher, hex(std::vector<unsigned char>(out.begin(), out.begin() + 64)));
        std::vector<unsigned char> plain;
        ASSERT_TRUE(aes.decrypt(out, plain));
        EXPECT_EQ(NIST_PLAIN, hex(foldIV(plain)));
    }
}

TEST(AES, PaddedLengthsRoundTrip)
{
    // Pairs of input length and ciphertext length. The result is (n / 16 + 1) * 16, so 15 gives
    // 16, 16 gives 32, and 1000 gives 63 * 16 = 1008.
    const size_t lengths[][2] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {31, 32}, {32, 48}, {1000, 1008}};
    util::AES aes(pattern(32, 1));
    for (const auto& l : lengths) {
        SCOPED_TRACE(l[0]);
        std::vector<unsigned char> in = pattern(l[0], 3), cipher, plain;
        aes.encrypt(in, cipher);
        EXPECT_EQ(l[1], cipher.size());
        std::vector<unsigned char> again = {9, 9, 9}; // replaced, not appended to
        // Equal output from a second call also shows that no chaining state is left over from the
        // first.
        aes.encrypt(in, again);
        EXPECT_EQ(cipher, again);
        // For length 0 the ciphertext is one block of pure padding; decrypt must report success
        // with an empty result, so emptiness alone does not signal failure.
        ASSERT_TRUE(aes.decrypt(cipher, plain));
        EXPECT_EQ(in, plain);
    }
}

TEST(AES, SameVectorAsInputAndOutput)
{
    util::AES aes(pattern(24, 2));
    std::vector<unsigned char> data = pattern(40, 5), original = data;
    // Input and output are one vector that grows from 40 to 48 bytes, so the input must not be
    // lost when the output is resized or written.
    aes.encrypt(data, data);
    EXPECT_EQ(48u, data.size());
    ASSERT_TRUE(aes.decrypt(data, data));
    EXPECT_EQ(original, data);
}

TEST(AES, CopiesShareTheKey)
{
    util::AES a(pattern(16, 4));
    util::AES b(a);
    // Starts with a longer key than a has, so the assignment must replace the key's length as well
    // as its bytes.
    util::AES c(pattern(32, 9));
    c = a;
    std::vector<unsigned char> x, y, z;
    a.encrypt(pattern(20, 1), x);
    b.encrypt(pattern(20, 1), y);
    c.encrypt(pattern(20, 1), z);
    EXPECT_EQ(x, y);
    EXPECT_EQ(x, z);
}

TEST(AES, FailedDecipherLeavesOutputUntouched)
{
    const std::vector<unsigned char> key = pattern(32, 6);
    // bigPad is two blocks long, so 17 pad bytes would fit in the text. It must be refused because
    // a pad never exceeds one block, which a check against the text length alone would miss.
    std::vector<unsigned char> zeroPad = pattern(16, 1), bigPad = pattern(32, 2);
    zeroPad.back() = 0;
    bigPad.back() = 17;
    std::vector<unsigned char> allOnes(16, 0xff);
    // Five pad bytes of 5 but the first of them; sixteen of 16 but the first.
    std::vector<unsigned char> badFive = pattern(32, 3), badSixteen(16, 16);
    std::fill(badFive.end() - 5, badFive.end(), 5);
    // The text now ends 4, 5, 5, 5, 5: the last byte claims five pad bytes, but the farthest one
    // disagrees.
    badFive[badFive.size() - 5] = 4;
    badSixteen[0] = 0;
    struct Case
    {
        const char* name;
        std::vector<unsigned char> in;
    };
    // The first three fail on length alone, as padded ciphertext is never empty and is a multiple
    // of 16. The others have a valid length and fail on the deciphered pad.
    const Case cases[] = {
        {"empty", {}},
        {"15 bytes", pattern(15, 1)},
        {"33 bytes", pattern(33, 1)},
        {"pad byte 0", rawBlock(key, zeroPad)},
        {"pad byte 17", rawBlock(key, bigPad)},
        {"pad byte 255", rawBlock(key, allOnes)},
        {"one of five pad bytes wrong", rawBlock(key, badFive)},
        {"one of sixteen pad bytes wrong", rawBlock(key, badSixteen)},
    };
    util::AES aes(key);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marker contents: a decrypt that cleared or partly filled the output before finding the
        // bad pad would change them.
        std::vector<unsigned char> out = {1, 2, 3};
        EXPECT_FALSE(aes.decrypt(c.in, out));
        EXPECT_EQ((std::vector<unsigned char>{1, 2, 3}), out);
    }
}

TEST(AES, PadBytesFromOneToSixteenAreRemoved)
{
    const std::vector<unsigned char> key = pattern(16, 8);
    util::AES aes(key);
    // The smallest pad, one in between, and a full block. With 16 the whole second block goes and
    // 16 of the 32 bytes remain.
    for (unsigned pad : {1u, 5u, 16u}) {
        std::vector<unsigned char> plain = pattern(32, pad);
        std::fill(plain.end() - pad, plain.end(), static_cast<unsigned char>(pad));
        std::vector<unsigned char> out;
        ASSERT_TRUE(aes.decrypt(rawBlock(key, plain), out));
        EXPECT_EQ(std::vector<unsigned char>(plain.begin(), plain.end() - pad), out);
    }
}

// Under a wrong key a text deciphers to noise: with only the last byte
// checked, one block in sixteen would pass as padded text; with every pad byte
// checked, about one in 250.
TEST(AES, NoiseRarelyPassesAsPadding)
{
    util::AES aes(pattern(32, 9));
    uint32_t state = 12345;
    int accepted = 0;
    const int blocks = 4096;
    for (int n = 0; n < blocks; ++n) {
        std::vector<unsigned char> in(16);
        for (unsigned char& byte : in) {
            // Unsigned 32-bit arithmetic wraps by definition, so the stream is the same on every
            // platform.
            state = state * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after short periods, so the top byte is
            // used.
            byte = static_cast<unsigned char>(state >> 24);
        }
        std::vector<unsigned char> out;
        accepted += aes.decrypt(in, out) ? 1 : 0;
    }
    // 16 expected for a fixed stream of inputs; 256 with the last byte only.
    EXPECT_LT(accepted, 64);
}

TEST(AES, KeyErrors)
{
    // selector is a plain number cast to KeyLengthBits, which lets the table hold values the
    // constructor must refuse. message is compared whole, so any change of wording in the
    // constructor has to be repeated here.
    struct Case
    {
        size_t keyBytes;
        int selector;
        const char* message;
    };
    // With selector 0 any of the three lengths is acceptable and the message lists them; 1 demands
    // 16 bytes and 3 demands 32. Printed as a default-format double, 2000000 would read 2e+06 and
    // 1234567 would read 1.23457e+06.
    const Case cases[] = {
        {20, 0, "Key length (20) is not either 16, 24 or 32 octets"},
        {0, 0, "Key length (0) is not either 16, 24 or 32 octets"},
        // A length in whole numbers, however long the key.
        {2000000, 0, "Key length (2000000) is not either 16, 24 or 32 octets"},
        {1234567, 3, "Invalid key length for derypter: 1234567, expected: 32"},
        {32, 4, "Unexpected KeyLengthBits value"},
        {32, -1, "Unexpected KeyLengthBits value"},
        {16, 3, "Invalid key length for derypter: 16, expected: 32"},
        {32, 1, "Invalid key length for derypter: 32, expected: 16"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.message, messageOf(pattern(c.keyBytes, 1), static_cast<util::AES::KeyLengthBits>(c.selector)));
    }
    EXPECT_EQ("(no exception)", messageOf(pattern(24, 1), util::AES::KEYLENGTH_192));
}

// The ciphertext of `openssl enc` (zero IV, PKCS#7 padding), computed on the
// machine running the test.
TEST(AES, MatchesOpensslEnc)
{
    if (!toolAvailable("openssl"))
        GTEST_SKIP() << "openssl not installed";
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Lengths 0 and 16 get a whole block of padding, 15 gets a single pad byte and 17 gets
    // fifteen.
    const size_t lengths[] = {0, 15, 16, 17, 1000};
    for (size_t keyBytes : {16u, 24u, 32u}) {
        const std::vector<unsigned char> key = pattern(keyBytes, static_cast<unsigned>(keyBytes));
        util::AES aes(key);
        for (size_t length : lengths) {
            SCOPED_TRACE(std::to_string(keyBytes) + "-byte key, " + std::to_string(length) + " bytes");
            const std::vector<unsigned char> plain = pattern(length, static_cast<unsigned>(length));
            writeFile(dir.file("plain"), plain);
            // The explicit zero IV matches the zero start of the chain, so the two outputs can be
            // compared byte for byte.
            std::string command = "openssl enc -aes-" + std::to_string(keyBytes * 8) + "-cbc -K " + hex(key) +
                                  " -iv 00000000000000000000000000000000 -in " + dir.file("plain") + " -out " +
                                  dir.file("cipher");
            // Stops on a failed command, since the file from the previous round could otherwise be
            // read as the expected result.
            ASSERT_EQ(0, std::system(command.c_str()));
            const std::vector<unsigned char> expected = readFile(dir.file("cipher"));

            std::vector<unsigned char> ours, back;
            aes.encrypt(plain, ours);
            EXPECT_EQ(hex(expected), hex(ours));
            // Deciphers the tool's own output, so the check does not depend on encrypt being
            // right.
            ASSERT_TRUE(aes.decrypt(expected, back));
            EXPECT_EQ(plain, back);
        }
    }
}
