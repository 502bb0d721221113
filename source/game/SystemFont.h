#pragma once

#include "game/IFont.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace platform
{
class TextRenderer;
}

namespace game
{

// A font of the platform's installed fonts at one size (points, which are
// pixels) and colour (0xAARRGGBB). Each distinct text is rendered once by the
// platform into a label, an image kept in the LabelPool, and drawn from there
// afterwards. The pool is emptied when the last system font is destroyed.
// Text is UTF-8 counted in code points; bytes that do not decode are skipped.
// An empty text draws nothing; a non-empty one whose range holds no code point
// draws (and keeps) the label of the empty text.
class SystemFont : public IFont
{
public:
    class Impl;

    // The context is not used: drawing uses the one passed to drawString.
    // Throws lang::Exception "Font {0} is not available." when no installed
    // font has the name, and "Style {0} is not available for font {1}." for
    // any style but 0 (Normal).
    SystemFont(gr::Context* context, const std::string& fontName, int size, int colour, int style);
    ~SystemFont() override;

    void drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor) override;
    void drawString(gr::Context* context, const std::string& text, int first, int count, float x, float y,
        Anchor anchor) override;
    std::string filter(const std::string& text) const override { return text; }
    bool isCharacterSupported(int) const override { return true; }
    int getStringWidth(const std::string& text, int first, int count) const override;
    int getMaxAscending() const override;
    int getMaxDescending() const override;
    int getLeading() const override;
    int getTracking() const override { return 0; }

    // The installed fonts' names, asked of the platform once and kept.
    static const std::vector<std::string>& getAvailableFontNames();

    // The renderer that fonts made from now on and the name list use; null
    // goes back to the platform's own. Forgets the kept name list.
    static void setTextRenderer(platform::TextRenderer* renderer);

    // The number of system fonts alive.
    static int liveFonts();

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace game
