/*
 * Turns two byte lists from build-time macros into vectors held as function-local statics, so
 * callers get references to one shared copy.
 */
#include "util/CipherKeys.h"

#include "util/CipherKeyBytes.h"

namespace util
{

namespace
{

const unsigned char s_contentKey[] = {TUMBLE_CONTENT_KEY_BYTES};
const unsigned char s_saveKey[] = {TUMBLE_SAVE_KEY_BYTES};
// A list of another length stops the build; the KEY_SIZE ranges copied below rely on it.
static_assert(sizeof(s_contentKey) == CipherKeys::KEY_SIZE, "TUMBLE_CONTENT_KEY must be 32 bytes");
static_assert(sizeof(s_saveKey) == CipherKeys::KEY_SIZE, "TUMBLE_SAVE_KEY must be 32 bytes");

} // namespace

const std::vector<unsigned char>& CipherKeys::contentKey()
{
    static const std::vector<unsigned char> s_key(s_contentKey, s_contentKey + KEY_SIZE);
    return s_key;
}

const std::vector<unsigned char>& CipherKeys::saveKey()
{
    static const std::vector<unsigned char> s_key(s_saveKey, s_saveKey + KEY_SIZE);
    return s_key;
}

} // namespace util
