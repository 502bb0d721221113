/*
 * Draws text by having the platform render it into an image that is pooled and reused. SystemFont
 * forwards to Impl, which holds the platform font and its metrics cut to whole pixels. A draw
 * turns the anchor into a top-left corner, cuts the requested code points out of the text and asks
 * the shared LabelPool for them; on a miss, render makes the label and the pool keeps it. Live
 * fonts are counted so that the last one to go empties the pool.
 */
#include "game/SystemFont.h"

#include "game/LabelPool.h"
#include "gr/Context.h"
#include "gr/Image.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/String.h"
#include "platform/TextRenderer.h"

#include <climits>
#include <cmath>
#include <vector>

namespace game
{

namespace
{

// The renderer fonts are made with; null for the platform's.
platform::TextRenderer* s_renderer = nullptr;
std::vector<std::string> s_fontNames;
int s_liveFonts = 0;

platform::TextRenderer& renderer() { return s_renderer ? *s_renderer : platform::TextRenderer::system(); }

const char* styleWord(int style)
{
    switch (style) {
    case 0:
        return "Normal";
    case 1:
        return "Bold";
    case 2:
        return "Italic";
    default:
        return "Unknown";
    }
}

// A pixel count from a measured size, trunc(v + 1), kept within int.
int pixels(float v)
{
    // A measure of 12 or 12.7 becomes 13, so a fraction of a pixel is not cut off.
    const float p = std::trunc(v + 1.f);
    // The negated test also catches NaN, which must not reach the conversion to int.
    if (!(p > 0.f))
        return 0;
    // float(INT_MAX) rounds up to 2147483648, which an int cannot hold, hence >= and not >.
    return p >= float(INT_MAX) ? INT_MAX : int(p);
}

// The code points [first, first + count) of the text as UTF-8, both clamped to
// the text. Bytes that do not decode are skipped: they are no code points.
std::string codeRange(const std::string& text, int first, int count)
{
    const std::basic_string<unsigned int> codes = lang::string::toUTF32string(text);
    const int64_t n = int64_t(codes.size());
    // A negative first starts at 0 without shortening count: first -2 with count 3 yields the
    // first three code points. A first past the end leaves a length of 0.
    const int64_t from = first < 0 ? 0 : std::min<int64_t>(first, n);
    const int64_t length = count < 0 ? 0 : std::min<int64_t>(count, n - from);
    return lang::string::toUTF8string(codes.substr(size_t(from), size_t(length)));
}

} // namespace

class SystemFont::Impl : public lang::Object
{
public:
    std::string fontName;
    int size;
    int colour;
    int style;
    int ascent = 0;
    int descent = 0;
    int leading = 0;
    // The font and colour the platform draws with.
    lang::Ptr<platform::TextFont> font;
    platform::TextColour textColour;

    Impl(const std::string& fontName, int size, int colour, int style)
        : fontName(fontName), size(size), colour(colour), style(style)
    {
        font = renderer().findFont(fontName, float(size));
        if (!font)
            throw lang::Exception(lang::Format("Font {0} is not available.", fontName));
        if (style != 0)
            throw lang::Exception(lang::Format("Style {0} is not available for font {1}.", styleWord(style), fontName));
        // 0x80FF0000 gives red 1, green and blue 0, and alpha 128/255, about 0.5.
        const uint32_t c = uint32_t(colour);
        textColour.red = float(c >> 16 & 0xff) / 255.f;
        textColour.green = float(c >> 8 & 0xff) / 255.f;
        textColour.blue = float(c & 0xff) / 255.f;
        textColour.alpha = float(c >> 24 & 0xff) / 255.f;
        ascent = int(std::trunc(font->ascender()));
        // Negated to count downwards as a positive number: a descender of -3.7 is kept as 3.
        descent = int(std::trunc(-font->descender()));
        leading = int(std::trunc(font->leading()));
        // Counted last: a constructor that throws gets no destructor call, so counting earlier
        // would leave the total too high and the pool would not be cleared.
        ++s_liveFonts;
    }

    ~Impl() override
    {
        if (--s_liveFonts == 0)
            LabelPool::instance().clear();
    }

    int width(const std::string& text, int first, int count) const
    {
        if (text.empty())
            return 0;
        const std::string range = codeRange(text, first, count);
        // Cut down where the label's width goes up: a measure of 12.7 reports 12, while its image
        // is 13 wide.
        return range.empty() ? 0 : int(std::trunc(font->measure(range).width));
    }

    void draw(gr::Context* context, const std::string& text, int first, int count, float x, float y, Anchor anchor)
    {
        if (text.empty())
            return;
        // Moves y from the anchor to the top of the text. With ascent 12 and descent 3, a y of 100
        // becomes 88 for BASELINE, 85 for BOTTOM and 93 for VCENTER (15 >> 1 is 7); otherwise it
        // stays 100.
        switch (anchor.vertical) {
        case Anchor::BASELINE:
            y -= float(ascent);
            break;
        case Anchor::BOTTOM:
            y -= float(ascent + descent);
            break;
        case Anchor::VCENTER:
            y -= float((ascent + descent) >> 1);
            break;
        default:
            break;
        }
        if (anchor.horizontal == Anchor::RIGHT)
            x -= float(width(text, first, count));
        else if (anchor.horizontal == Anchor::HCENTER)
            x -= float(width(text, first, count) >> 1);
        // A range of no code points (bytes that do not decode, a count of 0) is
        // still a label: the empty text's, stored under its key like any other.
        const std::string drawn = codeRange(text, first, count);
        LabelPool& pool = LabelPool::instance();
        // The key holds the cut-out text, not the range, so "bc" and the middle of "abcd" share
        // one label, as do equal fonts made separately.
        lang::Ptr<LabelPool::Label> label = pool.find(fontName, size, colour, drawn, style);
        if (!label) {
            label = render(context, drawn);
            // Nothing is pooled on failure, so the next draw of this text tries again.
            if (!label)
                return;
            pool.addLabel(fontName, size, colour, drawn, style, label);
        }
        // The position is cut to whole pixels before the offset is taken off: y 88.6 with an
        // offsetY of 2 gives 86.
        const float left = std::trunc(x) - float(label->offsetX);
        const float top = std::trunc(y) - float(label->offsetY);
        label->image->draw(context, left, top, 0, 0, label->width, label->height, float(label->width),
            float(label->height));
    }

private:
    // A new label of the text, or null when the context made no image.
    lang::Ptr<LabelPool::Label> render(gr::Context* context, const std::string& text)
    {
        const platform::TextSize measured = font->measure(text);
        const int w = pixels(measured.width);
        const int h = pixels(measured.height);
        const gr::SurfaceFormat format(gr::SurfaceFormat::A8B8G8R8);
        lang::Ptr<gr::Image> image = context->createImage(w, h, 0, format, gr::Context::UsageFlags(0));
        if (!image)
            return nullptr;
        lang::Ptr<LabelPool::Label> label = new LabelPool::Label(image);
        // draw subtracts this, so the image starts that many pixels above the computed top.
        label->offsetY = leading;
        const int pitch = format.getMemoryUsage(w, 1);
        // Widened before multiplying, as pitch times height can exceed an int. The vector starts
        // out as zeros.
        std::vector<unsigned char> buffer(size_t(pitch) * size_t(h));
        font->render(text, textColour, w, h, buffer.data(), pitch);
        image->blt(0, 0, buffer.data(), pitch, 0, w, h, format);
        return label;
    }
};

SystemFont::SystemFont(gr::Context*, const std::string& fontName, int size, int colour, int style)
    : m_impl(new Impl(fontName, size, colour, style))
{
}

SystemFont::~SystemFont() {}

void SystemFont::drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor)
{
    // codeRange clamps INT_MAX to the number of code points, so this covers the whole text.
    m_impl->draw(context, text, 0, INT_MAX, x, y, anchor);
}

void SystemFont::drawString(gr::Context* context, const std::string& text, int first, int count, float x, float y,
    Anchor anchor)
{
    m_impl->draw(context, text, first, count, x, y, anchor);
}

int SystemFont::getStringWidth(const std::string& text, int first, int count) const
{
    return m_impl->width(text, first, count);
}

int SystemFont::getMaxAscending() const { return m_impl->ascent; }

int SystemFont::getMaxDescending() const { return m_impl->descent; }

int SystemFont::getLeading() const { return m_impl->leading; }

const std::vector<std::string>& SystemFont::getAvailableFontNames()
{
    // An empty list counts as not asked yet, so a renderer that reports no fonts is asked again on
    // the next call.
    if (s_fontNames.empty())
        s_fontNames = renderer().fontNames();
    return s_fontNames;
}

void SystemFont::setTextRenderer(platform::TextRenderer* textRenderer)
{
    // Only the pointer is kept, so the renderer has to stay alive until another one is set. Fonts
    // already made keep the platform font they found.
    s_renderer = textRenderer;
    s_fontNames.clear();
}

int SystemFont::liveFonts() { return s_liveFonts; }

} // namespace game
