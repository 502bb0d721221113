#include "platform/FreeTypeTextRenderer.h"

#include "lang/Exception.h"
#include "lang/Format.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace platform
{

// The FreeType library and the fontconfig configuration, shared by the
// renderer and every font it made, so that fonts may outlive the renderer.
class FreeTypeTextRenderer::Library : public lang::Object
{
public:
    FT_Library library = nullptr;
    FcConfig* config = nullptr;

    Library()
    {
        if (FT_Init_FreeType(&library))
            throw lang::Exception(lang::Format("Unable to initialize FreeType"));
        config = FcInitLoadConfigAndFonts();
        if (!config) {
            FT_Done_FreeType(library);
            throw lang::Exception(lang::Format("Unable to initialize fontconfig"));
        }
    }

    ~Library() override
    {
        FcConfigDestroy(config);
        FT_Done_FreeType(library);
    }
};

namespace
{

const float DEFAULT_SIZE = 12.f;
// Glyphs a font keeps before it starts over; enough for the text of a game.
const size_t MAX_KEPT_GLYPHS = 4096;

bool isControl(unsigned int code) { return code < 0x20 || code == 0x7F; }

// One glyph as drawn at the font's size: its coverage bitmap, where the bitmap
// sits against the pen on the baseline, and how far the pen then moves.
struct Glyph
{
    FT_UInt index = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    FT_Pos advance = 0; // 26.6 pixels
    std::vector<unsigned char> coverage;
};

class FreeTypeFont : public TextFont
{
public:
    FreeTypeFont(const lang::Ptr<FreeTypeTextRenderer::Library>& library, FT_Face face, float size)
        : m_library(library), m_face(face), m_kerning(FT_HAS_KERNING(face))
    {
        const float scale = size / float(face->units_per_EM);
        m_ascender = float(face->ascender) * scale;
        m_descender = float(face->descender) * scale;
        m_leading = std::max(0.f, float(face->height - (face->ascender - face->descender)) * scale);
    }

    ~FreeTypeFont() override { FT_Done_Face(m_face); }

    float ascender() const override { return m_ascender; }
    float descender() const override { return m_descender; }
    float leading() const override { return m_leading; }

    TextSize measure(const std::string& text) override
    {
        FT_Pos pen = 0;
        walk(text, [](const Glyph&, FT_Pos) {}, &pen);
        TextSize size;
        size.width = float(pen) / 64.f;
        size.height = m_leading + m_ascender - m_descender;
        return size;
    }

    void render(const std::string& text, const TextColour& colour, int width, int height, unsigned char* pixels,
        int pitch) override
    {
        if (width <= 0 || height <= 0)
            return;
        // The alpha bytes gather the coverage first; colour and alpha go in after.
        for (int y = 0; y < height; ++y)
            std::memset(pixels + size_t(y) * size_t(pitch), 0, size_t(width) * 4);
        const int baseline = int(std::lround(m_leading + m_ascender));
        walk(
            text,
            [&](const Glyph& g, FT_Pos at) {
                const int x0 = int((at + 32) >> 6) + g.left;
                const int y0 = baseline - g.top;
                const int fromX = std::max(0, -x0);
                const int toX = std::min(g.width, width - x0);
                const int fromY = std::max(0, -y0);
                const int toY = std::min(g.rows, height - y0);
                for (int y = fromY; y < toY; ++y) {
                    const unsigned char* src = g.coverage.data() + size_t(y) * size_t(g.width);
                    unsigned char* dst = pixels + size_t(y0 + y) * size_t(pitch) + size_t(x0) * 4 + 3;
                    for (int x = fromX; x < toX; ++x) {
                        const unsigned c = src[x];
                        if (c) {
                            // Overlapping glyphs: coverage a + b - ab.
                            const unsigned a = dst[x * 4];
                            dst[x * 4] = static_cast<unsigned char>(a + c - (a * c + 127) / 255);
                        }
                    }
                }
            },
            nullptr);
        const unsigned char r = channel(colour.red);
        const unsigned char gr = channel(colour.green);
        const unsigned char b = channel(colour.blue);
        const unsigned alpha = channel(colour.alpha);
        // Untouched pixels stay 0, 0, 0, 0: a back end that blends as if the
        // colour were premultiplied then adds nothing there.
        for (int y = 0; y < height; ++y) {
            unsigned char* p = pixels + size_t(y) * size_t(pitch);
            for (int x = 0; x < width; ++x, p += 4) {
                const unsigned a = (p[3] * alpha + 127) / 255;
                if (!a) {
                    p[3] = 0;
                    continue;
                }
                p[0] = r;
                p[1] = gr;
                p[2] = b;
                p[3] = static_cast<unsigned char>(a);
            }
        }
    }

private:
    lang::Ptr<FreeTypeTextRenderer::Library> m_library;
    FT_Face m_face;
    bool m_kerning;
    float m_ascender = 0;
    float m_descender = 0;
    float m_leading = 0;
    std::unordered_map<unsigned int, Glyph> m_glyphs;

    static unsigned char channel(float value)
    {
        if (!(value > 0.f))
            return 0;
        if (value >= 1.f)
            return 255;
        return static_cast<unsigned char>(std::lround(value * 255.f));
    }

    // Calls draw(glyph, pen) for each glyph of the text, the pen in 26.6 pixels
    // from the start; *end receives the pen after the last glyph.
    template <class Draw> void walk(const std::string& text, Draw draw, FT_Pos* end)
    {
        const std::basic_string<unsigned int> codes = decodeText(text);
        FT_Pos pen = 0;
        FT_UInt previous = 0;
        for (unsigned int code : codes) {
            if (isControl(code))
                continue;
            const Glyph& g = glyph(code);
            if (m_kerning && previous && g.index) {
                FT_Vector delta;
                if (!FT_Get_Kerning(m_face, previous, g.index, FT_KERNING_DEFAULT, &delta))
                    pen += delta.x;
            }
            if (!g.coverage.empty())
                draw(g, pen);
            pen += g.advance;
            previous = g.index;
        }
        if (end)
            *end = pen;
    }

    const Glyph& glyph(unsigned int code)
    {
        const auto found = m_glyphs.find(code);
        if (found != m_glyphs.end())
            return found->second;
        if (m_glyphs.size() >= MAX_KEPT_GLYPHS)
            m_glyphs.clear();
        Glyph& g = m_glyphs[code];
        // A character the font lacks draws its missing-glyph shape (index 0).
        g.index = FT_Get_Char_Index(m_face, FT_ULong(code));
        if (FT_Load_Glyph(m_face, g.index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) ||
            FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_LIGHT))
            return g;
        const FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        g.advance = slot->advance.x;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            return g;
        g.width = int(bitmap.width);
        g.rows = int(bitmap.rows);
        g.coverage.resize(size_t(g.width) * size_t(g.rows));
        for (int y = 0; y < g.rows; ++y) {
            // A negative pitch stores the rows bottom up.
            const int row = bitmap.pitch < 0 ? g.rows - 1 - y : y;
            const unsigned char* src = bitmap.buffer + ptrdiff_t(row) * std::abs(bitmap.pitch);
            unsigned char* dst = g.coverage.data() + size_t(y) * size_t(g.width);
            for (int x = 0; x < g.width; ++x) {
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                    dst[x] = static_cast<unsigned char>(bitmap.num_grays > 1
                            ? (unsigned(src[x]) * 255u) / unsigned(bitmap.num_grays - 1)
                            : src[x]);
                else
                    dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            }
        }
        return g;
    }
};

// The file and face index of the installed font with property = name, or false.
bool listFont(FcConfig* config, const char* property, const std::string& name, std::string* file, int* index)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_STYLE, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    bool found = false;
    if (set) {
        // Several faces may share a full name in odd collections; the first wins.
        for (int i = 0; i < set->nfont && !found; ++i) {
            FcChar8* path = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) == FcResultMatch && path) {
                int face = 0;
                FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &face);
                *file = reinterpret_cast<const char*>(path);
                *index = face;
                found = true;
            }
        }
        FcFontSetDestroy(set);
    }
    return found;
}

// The regular face of the family, when fontconfig's best match for the family
// really is of that family and not a substitute.
bool matchFamily(FcConfig* config, const std::string& name, std::string* file, int* index)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    bool found = false;
    FcChar8* family = nullptr;
    for (int i = 0; !found && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        found = FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(name.c_str())) == 0;
    FcBool outline = FcFalse;
    FcPatternGetBool(match, FC_OUTLINE, 0, &outline);
    FcChar8* path = nullptr;
    found = found && outline && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        int face = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &face);
        *file = reinterpret_cast<const char*>(path);
        *index = face;
    }
    FcPatternDestroy(match);
    return found;
}

} // namespace

FreeTypeTextRenderer::FreeTypeTextRenderer() : m_library(new Library) {}

FreeTypeTextRenderer::~FreeTypeTextRenderer() {}

lang::Ptr<TextFont> FreeTypeTextRenderer::findFont(const std::string& name, float size)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // fontconfig reads C strings: a name with a zero byte would be cut short.
    if (name.empty() || name.find('\0') != std::string::npos)
        return nullptr;
    if (!(size > 0.f))
        size = DEFAULT_SIZE;
    std::string file;
    int index = 0;
    if (!listFont(m_library->config, FC_POSTSCRIPT_NAME, name, &file, &index) &&
        !listFont(m_library->config, FC_FULLNAME, name, &file, &index) &&
        !matchFamily(m_library->config, name, &file, &index))
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(m_library->library, file.c_str(), FT_Long(index), &face))
        return nullptr;
    // Points are pixels at 72 dpi. Sizes beyond what 26.6 holds are refused.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || size > 32767.f ||
        FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64.f)), 72, 72)) {
        FT_Done_Face(face);
        return nullptr;
    }
    return new FreeTypeFont(m_library, face, size);
}

std::vector<std::string> FreeTypeTextRenderer::fontNames()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> names;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FULLNAME, nullptr);
    FcFontSet* set = FcFontList(m_library->config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) == FcResultMatch ||
                FcPatternGetString(set->fonts[i], FC_FULLNAME, 0, &name) == FcResultMatch) {
                if (name && *name)
                    names.push_back(reinterpret_cast<const char*>(name));
            }
        }
        FcFontSetDestroy(set);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

TextRenderer& TextRenderer::system()
{
    // Never destroyed: fonts and labels may be released during static destruction.
    // The kept handle stops any other handle from deleting it.
    static lang::Ptr<TextRenderer>* s_renderer = new lang::Ptr<TextRenderer>(new FreeTypeTextRenderer);
    return **s_renderer;
}

} // namespace platform
