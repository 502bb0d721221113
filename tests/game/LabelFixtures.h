#pragma once

// What the system-font and label-pool tests share: a text renderer with
// made-up fonts that counts its work and paints a signature of each text into
// its labels, and a context whose images keep the pixels copied into them and
// record their draws.

#include "gr/FakeContext.h"

#include "gr/Image.h"
#include "gr/GraphicsException.h"
#include "lang/Format.h"
#include "platform/TextRenderer.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace labeltest
{

// One draw of a label image in the sprite form.
struct LabelDraw
{
    const gr::Image* image = nullptr;
    float x = 0, y = 0;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    float dstWidth = 0, dstHeight = 0;
};

// What the images of one context share with it, kept alive by both.
struct ImageLog
{
    std::vector<LabelDraw> draws;
    int alive = 0;
};

class LabelImage : public gr::Image
{
public:
    LabelImage(const std::shared_ptr<ImageLog>& log, int width, int height, const gr::SurfaceFormat& format)
        : m_log(log), m_width(width), m_height(height), m_format(format)
    {
        ++m_log->alive;
    }
    ~LabelImage() override { --m_log->alive; }

    // What blt copied in, rows of width * 4 bytes; empty before.
    std::vector<unsigned char> pixels;
    int bltPitch = 0;
    int blts = 0;
    gr::SurfaceFormat bltFormat;

    void draw(gr::Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float dstWidth,
        float dstHeight) override
    {
        LabelDraw d;
        d.image = this;
        d.x = x, d.y = y;
        d.srcX = srcX, d.srcY = srcY, d.srcWidth = srcWidth, d.srcHeight = srcHeight;
        d.dstWidth = dstWidth, d.dstHeight = dstHeight;
        m_log->draws.push_back(d);
    }
    void draw(gr::Context*, float, float, float, float, const math::float2*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, const math::float4*, gr::Shader*) override {}
    void blt(int x, int y, const void* source, int pitch, int mipLevel, int width, int height,
        const gr::SurfaceFormat& format) override
    {
        ++blts;
        bltPitch = pitch;
        bltFormat = format;
        if (x != 0 || y != 0 || mipLevel != 0 || width != m_width || height != m_height)
            throw gr::GraphicsException(lang::Format("partial blt"));
        pixels.resize(size_t(width) * size_t(height) * 4);
        for (int row = 0; row < height; ++row) {
            const unsigned char* from = static_cast<const unsigned char*>(source) + size_t(row) * size_t(pitch);
            std::copy(from, from + size_t(width) * 4, pixels.begin() + size_t(row) * size_t(width) * 4);
        }
    }
    void clear() override {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    gr::SurfaceFormat format() const override { return m_format; }
    void getData(void**, int*) override {}

    // The pixel at (x, y) as its four bytes R, G, B, A.
    const unsigned char* at(int x, int y) const { return pixels.data() + (size_t(y) * size_t(m_width) + x) * 4; }

private:
    std::shared_ptr<ImageLog> m_log;
    int m_width;
    int m_height;
    gr::SurfaceFormat m_format;
};

class LabelContext : public grtest::FakeContext
{
public:
    struct Made
    {
        int width, height, mipLevels;
        gr::SurfaceFormat format;
        int usage;
    };

    std::shared_ptr<ImageLog> log = std::make_shared<ImageLog>();
    std::vector<Made> made;
    bool failCreate = false;

    gr::Image* createImage(int width, int height, int mipLevels, const gr::SurfaceFormat& format,
        UsageFlags usage) override
    {
        if (failCreate)
            throw gr::GraphicsException(lang::Format("no room for {0}x{1}", width, height));
        made.push_back(Made{width, height, mipLevels, format, int(usage)});
        return new LabelImage(log, width, height, format);
    }

    const std::vector<LabelDraw>& draws() const { return log->draws; }
    LabelImage* lastImage() const
    {
        return log->draws.empty() ? nullptr : const_cast<LabelImage*>(static_cast<const LabelImage*>(log->draws.back().image));
    }
};

// The figures of a made-up font: a text of n code points measures
// advance * n by lineHeight.
struct FakeMetrics
{
    float ascender = 10.7f;
    float descender = -3.2f;
    float leading = 2.9f;
    float advance = 7.5f;
    float lineHeight = 16.8f;
};

// One render call as the renderer saw it.
struct Render
{
    std::string text;
    platform::TextColour colour;
    int width, height, pitch;
};

// Knows the fonts it was given, counts measures, renders and name listings,
// and paints pixel (x, y) of a label as {text byte x mod length, y, red, alpha}
// so a test can tell whose text an image holds.
class CountingRenderer : public platform::TextRenderer
{
public:
    std::map<std::string, FakeMetrics> fonts;
    std::vector<std::string> names;
    std::vector<Render> renders;
    int measures = 0;
    int nameListings = 0;
    std::vector<float> sizesAsked;

    CountingRenderer()
    {
        fonts["Fake"] = FakeMetrics();
        FakeMetrics big;
        big.advance = 100.f;
        big.lineHeight = 1023.5f;
        fonts["Big"] = big;
        names = {"Fake", "Big"};
    }

    lang::Ptr<platform::TextFont> findFont(const std::string& name, float size) override
    {
        sizesAsked.push_back(size);
        const auto found = fonts.find(name);
        if (found == fonts.end())
            return nullptr;
        return new Font(this, found->second);
    }

    std::vector<std::string> fontNames() override
    {
        ++nameListings;
        return names;
    }

private:
    class Font : public platform::TextFont
    {
    public:
        Font(CountingRenderer* owner, const FakeMetrics& metrics) : m_owner(owner), m_metrics(metrics) {}

        float ascender() const override { return m_metrics.ascender; }
        float descender() const override { return m_metrics.descender; }
        float leading() const override { return m_metrics.leading; }
        platform::TextSize measure(const std::string& text) override
        {
            ++m_owner->measures;
            platform::TextSize size;
            size.width = m_metrics.advance * float(platform::decodeText(text).size());
            size.height = m_metrics.lineHeight;
            return size;
        }
        void render(const std::string& text, const platform::TextColour& colour, int width, int height,
            unsigned char* pixels, int pitch) override
        {
            m_owner->renders.push_back(Render{text, colour, width, height, pitch});
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    unsigned char* p = pixels + size_t(y) * size_t(pitch) + size_t(x) * 4;
                    p[0] = text.empty() ? 0 : static_cast<unsigned char>(text[size_t(x) % text.size()]);
                    p[1] = static_cast<unsigned char>(y);
                    p[2] = static_cast<unsigned char>(std::lround(colour.red * 255.f));
                    p[3] = static_cast<unsigned char>(std::lround(colour.alpha * 255.f));
                }
            }
        }

    private:
        CountingRenderer* m_owner;
        FakeMetrics m_metrics;
    };
};

// Whether the label image holds the signature of text.
inline bool holdsText(const LabelImage& image, const std::string& text)
{
    if (image.pixels.empty() || text.empty())
        return false;
    for (int x = 0; x < image.width(); ++x) {
        if (*image.at(x, 0) != static_cast<unsigned char>(text[size_t(x) % text.size()]))
            return false;
    }
    return true;
}

} // namespace labeltest
