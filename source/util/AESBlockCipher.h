#pragma once

#include <cstdint>

namespace util
{
namespace cipher
{

// The AES block cipher (FIPS-197) on 128-bit blocks with 128, 192 or 256-bit
// keys, computed with lookup tables that are built once per process. ECB and
// CBC over whole blocks; padding is the caller's business. In CBC mode every
// Encrypt or Decrypt call starts its chain from an all-zero vector.
class AES
{
public:
    enum BlockMode : int
    {
        ECB = 0,
        CBC = 1
    };

    static const int BLOCK_SIZE = 16;

    AES();
    // Overwrites the key schedule.
    ~AES();

    AES(const AES&) = delete;
    AES& operator=(const AES&) = delete;

    // Lengths in bits. The key must be 128, 192 or 256 bits; only the 128-bit
    // block is supported (the wider Rijndael blocks are not). On any other
    // value the parameters become 0 and every later operation does nothing.
    // Returns whether the parameters were accepted.
    bool SetParameters(int keyLength, int blockLength);

    int blockWords() const { return m_nb; }
    int keyWords() const { return m_nk; }
    int rounds() const { return m_nr; }

    // Key expansion for encryption; key holds keyLength / 8 bytes.
    void StartEncryption(const unsigned char* key);
    // Key expansion for the equivalent inverse cipher.
    void StartDecryption(const unsigned char* key);

    // One 16-byte block; in and out may be the same buffer.
    void EncryptBlock(const unsigned char* in, unsigned char* out) const;
    void DecryptBlock(const unsigned char* in, unsigned char* out) const;

    // numBlocks whole blocks; in and out may be the same buffer (but must not
    // overlap otherwise). An unknown mode does nothing.
    void Encrypt(const unsigned char* in, unsigned char* out, unsigned long numBlocks, BlockMode mode) const;
    void Decrypt(const unsigned char* in, unsigned char* out, unsigned long numBlocks, BlockMode mode) const;

private:
    static const int MAX_SCHEDULE_WORDS = 60; // (14 + 1) rounds x 4 words

    int m_nb;
    int m_nk;
    int m_nr;
    uint32_t m_schedule[MAX_SCHEDULE_WORDS];

    void expandKey(const unsigned char* key);
    void wipeSchedule();
};

} // namespace cipher
} // namespace util
