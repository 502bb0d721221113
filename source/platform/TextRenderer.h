#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace platform
{

// A colour of text, each channel 0 to 1.
struct TextColour
{
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;
};

// The size of one line of text, pixels.
struct TextSize
{
    float width = 0;
    float height = 0;
};

// The code points of UTF-8 text. Each byte that does not start a valid
// sequence becomes U+FFFD and decoding goes on at the next byte, so nothing is
// read past the text and nothing is dropped.
std::basic_string<unsigned int> decodeText(const std::string& text);

// One installed font at one size (pixels, which are points at 72 dpi). Text is
// UTF-8 on one line; bytes that do not decode draw the replacement glyph U+FFFD,
// and control characters (U+0000 to U+001F, U+007F) draw nothing and take no room.
class TextFont : public lang::Object
{
public:
    ~TextFont() override;

    // Distances from the baseline, pixels: the ascender above it (positive),
    // the descender below it (negative), and the extra line gap.
    virtual float ascender() const = 0;
    virtual float descender() const = 0;
    virtual float leading() const = 0;

    // The width is the pen's advance over the text; the height of any text is
    // leading + ascender - descender.
    virtual TextSize measure(const std::string& text) = 0;

    // Draws text anti-aliased into width x height pixels of 4 bytes each (red,
    // green, blue, alpha), pitch bytes per row, top row first. Ink has the
    // colour's red, green and blue, and its alpha times the glyph coverage (not
    // premultiplied); every other pixel is 0, 0, 0, 0. The pen starts
    // at x 0 with the baseline leading + ascender below the top row; what falls
    // outside the rectangle is cut off.
    virtual void render(const std::string& text, const TextColour& colour, int width, int height,
        unsigned char* pixels, int pitch) = 0;
};

// The platform's text drawing: fonts found by name, and the list of names.
class TextRenderer : public lang::Object
{
public:
    ~TextRenderer() override;

    // The installed font of that name (a PostScript name such as
    // "DejaVuSans-Bold", a full name such as "DejaVu Sans Bold", or a family
    // name such as "DejaVu Sans" for its regular face) at size pixels; null
    // when no installed font has that name. A size of 0 or less asks for the
    // default size, 12.
    virtual lang::Ptr<TextFont> findFont(const std::string& name, float size) = 0;

    // The names of the installed fonts, each one findFont accepts.
    virtual std::vector<std::string> fontNames() = 0;

    // The FreeType and fontconfig renderer, made on first use and kept for the
    // life of the process.
    static TextRenderer& system();
};

} // namespace platform
