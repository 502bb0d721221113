#pragma once

#include "lang/Ptr.h"

#include <vector>

namespace util
{

// The file cipher: AES with 128-bit blocks in CBC mode, an all-zero
// initialisation vector and PKCS#7 padding. The key length (16, 24 or 32
// bytes) picks AES-128, AES-192 or AES-256. Every call starts a fresh chain,
// so calls are independent. Copies share one implementation.
class AES
{
public:
    // How many key bits to use; KEYLENGTH_AUTO takes them from the key.
    enum KeyLengthBits : int
    {
        KEYLENGTH_AUTO = 0,
        KEYLENGTH_128 = 1,
        KEYLENGTH_192 = 2,
        KEYLENGTH_256 = 3
    };

    // Throws lang::Exception "Unexpected KeyLengthBits value" for a selector
    // above 3, "Key length ({0}) is not either 16, 24 or 32 octets" for an
    // automatic selector and a key of another length, and "Invalid key length
    // for derypter: {0}, expected: {1}" when the key does not match an
    // explicit selector.
    explicit AES(const std::vector<unsigned char>& key, KeyLengthBits bits = KEYLENGTH_AUTO);
    AES(const AES& other);
    AES& operator=(const AES& other);
    // The last holder of the implementation overwrites its key copy.
    ~AES();

    // out becomes the ciphertext of in plus 1 to 16 bytes of padding (a
    // whole block when in's length is a multiple of 16). in and out may be
    // the same vector.
    void encrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);

    // True with out holding the plaintext. False, with out untouched, when in
    // is empty or not a whole number of blocks, or when the last deciphered
    // byte is not a pad length from 1 to 16. A wrong key is not detected as
    // such: it usually gives false but may give true with garbage. in and out
    // may be the same vector.
    bool decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace util
