// The file cipher's decipher under the content key, on a copy and in place.

#include "FuzzSupport.h"

#include "util/AES.h"
#include "util/CipherKeys.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static util::AES aes(util::CipherKeys::contentKey());
    const std::vector<unsigned char> in(data, data + size);
    std::vector<unsigned char> plain;
    // The padding takes 1 to 16 bytes off the ciphertext.
    if (aes.decrypt(in, plain) && (plain.size() >= in.size() || plain.size() + 16 < in.size()))
        __builtin_trap();
    // In place, as the engine deciphers its content files.
    std::vector<unsigned char> same = in;
    aes.decrypt(same, same);
    return 0;
}
