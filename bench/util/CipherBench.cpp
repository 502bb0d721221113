// AES-256-CBC and SHA-1 throughput on a 1 MiB buffer, ours beside libcrypto's
// in the same run. Compare the bytes_per_second columns of each pair.

#include "util/AES.h"
#include "util/SHA1.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <vector>

namespace
{

// A whole number of 16-byte AES blocks, so PKCS#7 adds one full block of padding: opensslCipher()
// turns 1048576 bytes into 1048592.
const size_t BUFFER_SIZE = 1 << 20;

// Repeatable filler: the same size and seed give the same bytes, so both halves of a pair work on
// equal input. Each byte is bits 13 to 20 of a multiplicative hash of its index; with seed 1,
// index 1 gives 2654435762 >> 13 = 324027, cut to 187.
std::vector<unsigned char> makeBuffer(size_t size, unsigned seed)
{
    std::vector<unsigned char> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<unsigned char>((i * 2654435761u + seed) >> 13);
    return data;
}

// 32 bytes make a 256-bit key. It is built on the first call and then returned by reference, so
// asking for it inside a timed loop costs next to nothing.
const std::vector<unsigned char>& benchKey()
{
    static const std::vector<unsigned char> s_key = makeBuffer(32, 77);
    return s_key;
}

const unsigned char ZERO_IV[16] = {};

// libcrypto's AES-256-CBC with PKCS#7 padding and a zero IV.
std::vector<unsigned char> opensslCipher(const std::vector<unsigned char>& in, bool encrypt)
{
    // The context and the key schedule are set up anew in each call, so the OpenSSL loops time
    // them too, while the Tumble loops reuse one AES object built before timing.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, benchKey().data(), ZERO_IV, encrypt ? 1 : 0);
    std::vector<unsigned char> out(in.size() + 16);
    int n = 0, tail = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    // When decrypting, the update holds back the last block because it may be padding. For the 1
    // MiB plaintext n is 1048576 both ways, and tail is 16 on encryption and 0 on decryption.
    EVP_CipherFinal_ex(ctx, out.data() + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

void BM_AES256_Decrypt_Tumble(benchmark::State& state)
{
    util::AES aes(benchKey());
    std::vector<unsigned char> cipher, plain;
    // Encrypted before the loop, so only decryption is timed.
    aes.encrypt(makeBuffer(BUFFER_SIZE, 1), cipher);
    for (auto _ : state) {
        bool ok = aes.decrypt(cipher, plain);
        // Without a visible use of the results the compiler could drop the work being measured.
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cipher.size()));
}

void BM_AES256_Decrypt_OpenSSL(benchmark::State& state)
{
    std::vector<unsigned char> cipher = opensslCipher(makeBuffer(BUFFER_SIZE, 1), true);
    for (auto _ : state) {
        std::vector<unsigned char> plain = opensslCipher(cipher, false);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cipher.size()));
}

void BM_AES256_Encrypt_Tumble(benchmark::State& state)
{
    util::AES aes(benchKey());
    std::vector<unsigned char> plain = makeBuffer(BUFFER_SIZE, 2), cipher;
    for (auto _ : state) {
        aes.encrypt(plain, cipher);
        benchmark::DoNotOptimize(cipher.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
}

void BM_AES256_Encrypt_OpenSSL(benchmark::State& state)
{
    std::vector<unsigned char> plain = makeBuffer(BUFFER_SIZE, 2);
    for (auto _ : state) {
        std::vector<unsigned char> cipher = opensslCipher(plain, true);
        benchmark::DoNotOptimize(cipher.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
}

void BM_SHA1_Tumble(benchmark::State& state)
{
    std::vector<unsigned char> data = makeBuffer(BUFFER_SIZE, 3);
    for (auto _ : state) {
        std::string digest = util::SHA1::hash(data.data(), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(digest.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void BM_SHA1_OpenSSL(benchmark::State& state)
{
    std::vector<unsigned char> data = makeBuffer(BUFFER_SIZE, 3);
    unsigned char digest[20];
    for (auto _ : state) {
        unsigned int size = 0;
        EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

} // namespace

// Registered in pairs, so that the report lists the two rates next to each other.
BENCHMARK(BM_AES256_Decrypt_Tumble);
BENCHMARK(BM_AES256_Decrypt_OpenSSL);
BENCHMARK(BM_AES256_Encrypt_Tumble);
BENCHMARK(BM_AES256_Encrypt_OpenSSL);
BENCHMARK(BM_SHA1_Tumble);
BENCHMARK(BM_SHA1_OpenSSL);
