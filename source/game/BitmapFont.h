#pragma once

#include "game/IFont.h"
#include "game/SpriteSheet.h"
#include "lang/Ptr.h"

#include <map>
#include <string>

namespace game
{

class ContainerReader;

// A font of glyph sprites on one image, loaded from a font file: a "ZQ4T"
// container with a "FONT" chunk of version 1, or the older headerless layout.
// Each glyph is a sprite of the font's own sheet, named by its code point in
// decimal, with its pivot on the baseline at its left edge. Immutable once
// loaded.
//
// "FONT" body: UTF image name (relative to the font file's folder), int16
// leading, int16 tracking, int16 count, count records {uint16 code point,
// int16 x, y, width, height, ascent}. The headerless layout is that body
// without the version, from offset 0. A later "FONT" chunk replaces the whole
// font.
class BitmapFont : public IFont
{
public:
    typedef std::basic_string<unsigned int> CodePoints;

    // Loads the font file at fileName under the bundle root; open, decode and
    // format failures throw. A glyph rectangle only becomes texture
    // coordinates, so one reaching outside the image loads as it stands.
    BitmapFont(gr::Context* context, const std::string& fileName);
    // The same from a file already in memory; the image is found beside
    // file.fileName().
    BitmapFont(gr::Context* context, ContainerReader& file);
    ~BitmapFont() override;

    void drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor) override;
    void drawString(gr::Context* context, const std::string& text, int first, int count, float x, float y,
        Anchor anchor) override;
    std::string filter(const std::string& text) const override;
    bool isCharacterSupported(int codePoint) const override;
    int getStringWidth(const std::string& text, int first, int count) const override;
    int getMaxAscending() const override { return m_maxAscending; }
    int getMaxDescending() const override { return m_maxDescending; }
    int getLeading() const override { return m_leading; }
    int getTracking() const override { return m_tracking; }

    // The same on code points; first and count are clamped to the text.
    void drawString(gr::Context* context, const CodePoints& text, int first, int count, float x, float y,
        Anchor anchor);
    int getStringWidth(const CodePoints& text, int first, int count) const;

    SpriteSheet* getSheet() const { return m_sheet.get(); }
    // Null for a code point without a glyph.
    Sprite* getGlyph(int codePoint) const;

private:
    // Plain pointers into the sheet; the sheet is declared after the map, so it
    // is released first.
    std::map<int, Sprite*> m_glyphs;
    lang::Ptr<SpriteSheet> m_sheet;
    int m_tracking;
    int m_maxAscending;
    int m_maxDescending;
    int m_leading;

    void load(gr::Context* context, ContainerReader& reader);
    void readBody(gr::Context* context, ContainerReader& reader);
};

} // namespace game
