#pragma once

#include <vector>

namespace util
{

// The two built-in 32-byte AES keys, set at build time (TUMBLE_CONTENT_KEY,
// TUMBLE_SAVE_KEY). Each is built on first call (thread-safe) and released at
// exit. Never log or print them.
class CipherKeys
{
public:
    static const int KEY_SIZE = 32;

    // Deciphers the bundle's enciphered scripts, tables and levels.
    static const std::vector<unsigned char>& contentKey();
    // Enciphers and deciphers the player's save files.
    static const std::vector<unsigned char>& saveKey();
};

} // namespace util
