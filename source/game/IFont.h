#pragma once

#include "game/Anchor.h"
#include "lang/Object.h"

#include <string>

namespace gr
{
class Context;
}

namespace game
{

// A font that draws and measures UTF-8 text: bitmap fonts and the platform's
// fonts. first and count count code points, not bytes; implementations clamp
// them to the text, so any values are safe. Characters a font cannot draw are
// skipped silently by every operation.
class IFont : public lang::Object
{
public:
    ~IFont() override;

    // The whole text.
    virtual void drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor) = 0;
    // count code points from index first.
    virtual void drawString(gr::Context* context, const std::string& text, int first, int count, float x, float y,
        Anchor anchor) = 0;
    // The text without the characters the font cannot draw.
    virtual std::string filter(const std::string& text) const = 0;
    virtual bool isCharacterSupported(int codePoint) const = 0;
    // Width in pixels of count code points from index first.
    virtual int getStringWidth(const std::string& text, int first, int count) const = 0;
    // Largest ascent above and descent below the baseline, pixels.
    virtual int getMaxAscending() const = 0;
    virtual int getMaxDescending() const = 0;
    // Line spacing for callers; fonts do not use it when drawing one line.
    virtual int getLeading() const = 0;
    // Extra space after each character, pixels.
    virtual int getTracking() const = 0;
};

} // namespace game
