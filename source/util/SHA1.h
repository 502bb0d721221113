#pragma once

#include <string>
#include <vector>

namespace util
{

// SHA-1 digests (FIPS 180-1) as 40 upper-case hex characters.
class SHA1
{
public:
    static const int DIGEST_SIZE = 20;

    // The digest of length bytes at data; a length of 0 or less hashes the
    // empty message (data is then not read).
    static std::string hash(const void* data, int length);
    static std::string hash(const std::string& bytes);
    static std::string hash(const std::vector<char>& bytes);

    // The 20 raw digest bytes of size bytes at data.
    static void digest(const void* data, size_t size, unsigned char out[DIGEST_SIZE]);
};

} // namespace util
