/*
 * Loads a font's metrics and glyph rectangles from a file and draws text with them as sprites cut
 * from one sheet. Both constructors end in readBody, which builds the sheet and a map from code
 * point to sprite. Drawing, measuring and filtering all look glyphs up in that map; text given as
 * UTF-8 is first turned into code points, so positions and counts mean characters, not bytes.
 */
#include "game/BitmapFont.h"
#include "game/ContainerReader.h"
#include "gr/Context.h"
#include "io/PathName.h"
#include "lang/String.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace game
{

namespace
{

// Clamps first into 0..n and count into 0..n - first.
void clampRange(int n, int& first, int& count)
{
    // first is settled before count because the room left depends on it. For 10 characters, first
    // 7 and count INT_MAX give 3; no sum is formed that could overflow.
    first = std::min(std::max(first, 0), n);
    count = std::min(std::max(count, 0), n - first);
}

} // namespace

BitmapFont::BitmapFont(gr::Context* context, const std::string& fileName)
    : m_tracking(0), m_maxAscending(0), m_maxDescending(0), m_leading(0)
{
    ContainerReader reader(fileName);
    load(context, reader);
}

BitmapFont::BitmapFont(gr::Context* context, ContainerReader& file)
    : m_tracking(0), m_maxAscending(0), m_maxDescending(0), m_leading(0)
{
    load(context, file);
}

void BitmapFont::load(gr::Context* context, ContainerReader& reader)
{
    // A file without a container header is read as a single bare font body. With a header, each
    // matching chunk is read in turn and the last one determines the font.
    if (reader.readHeader()) {
        while (reader.findChunk(ContainerReader::tag("FONT"), 1, 1))
            readBody(context, reader);
    } else {
        readBody(context, reader);
    }
}

BitmapFont::~BitmapFont()
{
    m_sheet = nullptr;
    m_glyphs.clear();
}

void BitmapFont::readBody(gr::Context* context, ContainerReader& reader)
{
    io::DataInputStream& in = reader.data();
    const std::string imageName = in.readUTF();
    // The image name is relative to the folder that holds the font file.
    const io::PathName folder = io::PathName(reader.fileName()).parent();
    gr::Image* image = context->createImagefromBundle(io::PathName(folder.path, imageName.c_str()).path);
    // A later chunk starts the font afresh: the glyph map points into the sheet
    // it replaces.
    m_glyphs.clear();
    m_sheet = new SpriteSheet(image);
    // The loop below can only raise these two, so values from an earlier chunk must not remain.
    m_maxAscending = 0;
    m_maxDescending = 0;
    m_leading = in.readShort();
    m_tracking = in.readShort();
    const int count = ContainerReader::records(in.readShort());
    for (int i = 0; i < count; ++i) {
        // readShort is signed, so the mask restores codes above 0x7fff: 0xff21 arrives as -223 and
        // becomes 65313. Code points beyond 0xffff therefore have no glyph.
        const int code = in.readShort() & 0xffff;
        const int x = in.readShort();
        const int y = in.readShort();
        const int width = in.readShort();
        const int height = in.readShort();
        const int ascent = in.readShort();
        char name[16];
        std::snprintf(name, sizeof name, "%u", unsigned(code));
        m_maxAscending = std::max(m_maxAscending, ascent);
        // The part below the baseline: a height of 16 with an ascent of 12 leaves 4.
        m_maxDescending = std::max(m_maxDescending, height - ascent);
        // The pivot lies on the left edge at the baseline, which lets glyphs of different heights
        // line up when drawn at one y. A repeated code replaces the earlier entry.
        m_glyphs[code] = m_sheet->createSprite(name, x, y, width, height, 0, ascent);
    }
}

Sprite* BitmapFont::getGlyph(int codePoint) const
{
    const auto it = m_glyphs.find(codePoint);
    return it == m_glyphs.end() ? nullptr : it->second;
}

void BitmapFont::drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor)
{
    drawString(context, text, 0, INT_MAX, x, y, anchor);
}

void BitmapFont::drawString(gr::Context* context, const std::string& text, int first, int count, float x, float y,
    Anchor anchor)
{
    drawString(context, lang::string::toUTF32string(text), first, count, x, y, anchor);
}

void BitmapFont::drawString(gr::Context* context, const CodePoints& text, int first, int count, float x, float y,
    Anchor anchor)
{
    clampRange(int(text.size()), first, count);
    if (count == 0)
        return;
    // Turns y into the baseline. With 12 above and 4 below, TOP adds 12, VCENTER adds 12 - 8 = 4
    // and BOTTOM subtracts 4; BASELINE and VPIVOT already mean the baseline.
    switch (anchor.vertical) {
    case Anchor::TOP: y += float(m_maxAscending); break;
    case Anchor::VCENTER: y += float(m_maxAscending - ((m_maxAscending + m_maxDescending) >> 1)); break;
    case Anchor::BOTTOM: y -= float(m_maxDescending); break;
    default: break;
    }
    switch (anchor.horizontal) {
    case Anchor::RIGHT: x -= float(getStringWidth(text, first, count)); break;
    case Anchor::HCENTER: x -= float(getStringWidth(text, first, count) >> 1); break;
    default: break;
    }
    const Anchor atPivot(Anchor::VPIVOT, Anchor::HPIVOT);
    for (int i = first; i < first + count; ++i) {
        const Sprite* glyph = getGlyph(int(text[size_t(i)]));
        // A character without a glyph is skipped and does not advance x.
        if (!glyph)
            continue;
        glyph->draw(context, x, y, atPivot);
        x += float(glyph->getWidth() + m_tracking);
    }
}

int BitmapFont::getStringWidth(const std::string& text, int first, int count) const
{
    return getStringWidth(lang::string::toUTF32string(text), first, count);
}

int BitmapFont::getStringWidth(const CodePoints& text, int first, int count) const
{
    clampRange(int(text.size()), first, count);
    if (count == 0)
        return 0;
    // Tracking lies between characters, not after the last: three glyphs of width 8 with tracking
    // 1 measure 2 + 24 = 26.
    int width = (count - 1) * m_tracking;
    for (int i = first; i < first + count; ++i) {
        if (const Sprite* glyph = getGlyph(int(text[size_t(i)])))
            width += glyph->getWidth();
    }
    return width;
}

std::string BitmapFont::filter(const std::string& text) const
{
    const CodePoints points = lang::string::toUTF32string(text);
    CodePoints kept;
    for (unsigned int c : points) {
        // Keeps order and repeats, and drops characters the font cannot draw.
        if (m_glyphs.count(int(c)))
            kept.push_back(c);
    }
    return lang::string::toUTF8string(kept);
}

bool BitmapFont::isCharacterSupported(int codePoint) const { return m_glyphs.count(codePoint) != 0; }

} // namespace game
