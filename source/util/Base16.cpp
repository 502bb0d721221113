/*
 * Forwards both directions to one shared codec that writes two characters per byte: 0x4F becomes
 * "4F".
 */
#include "util/Base16.h"

namespace util
{

const BaseN<1, 2>& Base16::sm_impl()
{
    static const BaseN<1, 2> s_codec("0123456789ABCDEF");
    return s_codec;
}

std::string Base16::encode(const std::string& bytes)
{
    return sm_impl().encode(bytes);
}

std::string Base16::decode(const std::string& text)
{
    return sm_impl().decode(text);
}

} // namespace util
