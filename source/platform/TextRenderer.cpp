/*
 * Turns UTF-8 bytes into code points and holds the destructors of the two abstract text classes.
 */
#include "platform/TextRenderer.h"

#include "lang/UTFConverter.h"

namespace platform
{

std::basic_string<unsigned int> decodeText(const std::string& text)
{
    static const lang::UTFConverter utf8(lang::UTFConverter::ENCODING_UTF8);
    std::basic_string<unsigned int> out;
    // A code point takes at least one byte, so this is enough: "é" has 2 bytes and gives 1.
    out.reserve(text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        int used = 0;
        int code = 0;
        if (utf8.decode(p, end, &used, &code)) {
            out.push_back(static_cast<unsigned int>(code));
        } else {
            out.push_back(0xFFFDu);
            used = 1;
        }
        // Moves on even when 0 bytes are reported used, or the loop would not end.
        p += used > 0 ? used : 1;
    }
    return out;
}

TextFont::~TextFont() {}

TextRenderer::~TextRenderer() {}

} // namespace platform
