/*
 * Checks that the content key and the save key have AES-256 length, differ from each other and
 * produce different ciphertexts.
 */
#include "util/CipherKeys.h"

#include "util/AES.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CipherKeys, TwoDistinctAes256Keys)
{
    const std::vector<unsigned char>& content = util::CipherKeys::contentKey();
    const std::vector<unsigned char>& save = util::CipherKeys::saveKey();
    EXPECT_EQ(32u, content.size());
    EXPECT_EQ(32u, save.size());
    EXPECT_NE(content, save);
    // Built once: the same object on every call.
    EXPECT_EQ(&content, &util::CipherKeys::contentKey());

    std::vector<unsigned char> plain = {'x', '=', '1'}, cipher, back;
    util::AES(content).encrypt(plain, cipher);
    // Three bytes pad up to one block.
    EXPECT_EQ(16u, cipher.size());
    util::AES saveCipher(save);
    std::vector<unsigned char> other;
    saveCipher.encrypt(plain, other);
    // The plaintext is the same, so only the key can make the results differ.
    EXPECT_NE(cipher, other);
    ASSERT_TRUE(util::AES(content).decrypt(cipher, back));
    EXPECT_EQ(plain, back);
}
