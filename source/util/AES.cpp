/*
 * Enciphers and deciphers whole byte vectors on top of the block cipher. The constructor settles
 * the key length and keeps a copy of the key; each encrypt or decrypt expands that key again, then
 * runs CBC over the blocks. The expanded schedule lives in the implementation that copies share,
 * so calls on an object and its copies must not run at the same time.
 */
#include "util/AES.h"

#include "lang/Exception.h"
#include "util/AESBlockCipher.h"

#include <string>

namespace util
{

class AES::Impl : public lang::Object
{
public:
    cipher::AES cipher;
    std::vector<unsigned char> key;

    Impl(const std::vector<unsigned char>& keyBytes, KeyLengthBits selector) : key(keyBytes)
    {
        int bits = 0;
        switch (selector) {
        case KEYLENGTH_AUTO:
            bits = static_cast<int>(key.size()) * 8;
            if (bits != 128 && bits != 192 && bits != 256) {
                // A constructor that throws does not reach its own destructor, so the key copy is
                // overwritten by hand before each throw.
                wipe();
                throw lang::Exception(
                    lang::Format("Key length ({0}) is not either 16, 24 or 32 octets", std::to_string(key.size())));
            }
            break;
        case KEYLENGTH_128:
            bits = 128;
            break;
        case KEYLENGTH_192:
            bits = 192;
            break;
        case KEYLENGTH_256:
            bits = 256;
            break;
        default:
            wipe();
            throw lang::Exception(lang::Format("Unexpected KeyLengthBits value"));
        }
        // Catches an explicit selector that disagrees with the key: KEYLENGTH_256 asks for 256 / 8
        // = 32 bytes, so a 16-byte key is refused.
        if (key.size() != static_cast<size_t>(bits / 8)) {
            wipe();
            throw lang::Exception(lang::Format("Invalid key length for derypter: {0}, expected: {1}",
                                               std::to_string(key.size()), bits / 8));
        }
        cipher.SetParameters(bits, 128);
    }

    ~Impl() override { wipe(); }

    void wipe()
    {
        // Volatile stores keep the compiler from dropping writes to memory that is about to be
        // freed.
        volatile unsigned char* p = key.data();
        for (size_t i = 0; i < key.size(); ++i)
            p[i] = 0;
    }
};

AES::AES(const std::vector<unsigned char>& key, KeyLengthBits bits) : m_impl(new Impl(key, bits))
{
}

AES::AES(const AES& other) = default;

AES& AES::operator=(const AES& other) = default;

AES::~AES() = default;

void AES::encrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out)
{
    // 20 bytes give a pad of 16 - 4 = 12 and 32 bytes give 16; pad is never 0, so the last byte
    // always carries a count for decrypt.
    const size_t pad = cipher::AES::BLOCK_SIZE - in.size() % cipher::AES::BLOCK_SIZE;
    std::vector<unsigned char> padded;
    padded.reserve(in.size() + pad);
    padded.assign(in.begin(), in.end());
    padded.insert(padded.end(), pad, static_cast<unsigned char>(pad));
    // The input is already copied into padded, so resizing out does no harm when in and out are
    // the same vector.
    out.resize(padded.size());
    m_impl->cipher.StartEncryption(m_impl->key.data());
    m_impl->cipher.Encrypt(padded.data(), out.data(), padded.size() / cipher::AES::BLOCK_SIZE, cipher::AES::CBC);
}

bool AES::decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out)
{
    if (in.empty() || in.size() % cipher::AES::BLOCK_SIZE != 0)
        return false;
    // Decipher aside, so that a failure leaves out as it was.
    std::vector<unsigned char> plain(in.size());
    m_impl->cipher.StartDecryption(m_impl->key.data());
    m_impl->cipher.Decrypt(in.data(), plain.data(), in.size() / cipher::AES::BLOCK_SIZE, cipher::AES::CBC);
    // PKCS#7 pads with 1 to 16 bytes, each holding the count. Checking every
    // one of them refuses a wrong key or a damaged text almost always, where
    // the last byte alone passes one random block in sixteen.
    const unsigned pad = plain.back();
    // Bounding pad first keeps the subtraction below from wrapping, since plain holds at least one
    // block of 16.
    if (pad == 0 || pad > static_cast<unsigned>(cipher::AES::BLOCK_SIZE))
        return false;
    for (size_t i = plain.size() - pad; i < plain.size(); ++i)
        if (plain[i] != pad)
            return false;
    plain.resize(plain.size() - pad);
    out.swap(plain);
    return true;
}

} // namespace util
