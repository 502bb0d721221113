/*
 * Writes the chunk for a "font" block. The block's lines are first sorted into single settings,
 * glyph records and a list of code points; then the presence of a "face" line decides how the
 * glyphs are made. With a face, Face renders each code point, and bake() places the cells on a new
 * sheet and fills in their positions. Without one, the glyph lines are checked against the
 * existing image. Both ways end in the same list of glyphs and an image name, which are written
 * last.
 */
#include "Atlas.h"
#include "Build.h"
#include "ChunkModule.h"
#include "ImageFile.h"

#include "lang/String.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <map>

namespace pack
{

namespace
{

// Limits of the signed 16-bit fields in the chunk.
const int MAX16 = 32767;
const int MIN16 = -32768;

// A baked glyph gets its pixels from render() and its x and y from bake(); a glyph over an
// existing image takes its numbers from its line and leaves pixels empty.
struct Glyph
{
    int code = 0;
    int x = 0, y = 0, width = 0, height = 0, ascent = 0;
    Pixels pixels;
};

// Owns a FreeType library and face for one bake.
class Face
{
public:
    // A destructor does not run when its constructor throws, and line.error() always throws, so
    // each failure first releases what was opened before it.
    Face(const Line& line, const std::string& path, int pixelSize)
    {
        if (FT_Init_FreeType(&m_library))
            line.error("cannot start FreeType");
        if (FT_New_Face(m_library, path.c_str(), 0, &m_face)) {
            m_face = nullptr;
            FT_Done_FreeType(m_library);
            line.error("cannot read the font face " + path);
        }
        if (FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixelSize))) {
            FT_Done_Face(m_face);
            FT_Done_FreeType(m_library);
            line.error("the face " + path + " has no size " + std::to_string(pixelSize));
        }
    }
    ~Face()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // A copy would free the same face and library twice.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // The glyph of the code point rendered in 8-bit coverage, as white with
    // that alpha. The cell is the advance wide (wider when the ink is); ink
    // left of the pen is moved right to the pen.
    Glyph render(const Line& line, int code) const
    {
        // FreeType returns index 0 for a character the face lacks; without this test its
        // placeholder glyph would be baked.
        const FT_UInt index = FT_Get_Char_Index(m_face, FT_ULong(code));
        if (index == 0)
            line.error("the face has no glyph for U+" + hex(code));
        if (FT_Load_Glyph(m_face, index, FT_LOAD_RENDER) || m_face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            line.error("cannot render the glyph of U+" + hex(code));
        // The slot belongs to the face and is reused by the next load, so the coverage is copied
        // out below.
        const FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int inkX = std::max(slot->bitmap_left, 0);
        // The advance is in 1/64 pixel, and adding 32 rounds it: 650 gives 10 and 672 gives 11.
        const int advance = int((slot->advance.x + 32) >> 6);
        Glyph g;
        g.code = code;
        // Ink may reach past the advance: with an advance of 10 and ink that starts at 2 and is 9
        // wide, the cell is 11 wide.
        g.width = std::max(advance, inkX + int(bitmap.width));
        g.height = int(bitmap.rows);
        g.ascent = slot->bitmap_top;
        g.pixels = Pixels(g.width, g.height);
        // Colour is white everywhere, also where alpha stays 0; the coverage goes into alpha
        // alone.
        for (size_t i = 0; i < g.pixels.rgba.size(); i += 4)
            g.pixels.rgba[i] = g.pixels.rgba[i + 1] = g.pixels.rgba[i + 2] = 255;
        for (int row = 0; row < g.height; ++row) {
            // Rows are pitch bytes apart, which may be more than the bitmap's width.
            const unsigned char* src = bitmap.buffer + row * bitmap.pitch;
            for (int col = 0; col < int(bitmap.width); ++col) {
                unsigned char* p = g.pixels.at(inkX + col, row);
                p[3] = src[col];
            }
        }
        return g;
    }

    // The gap between lines the face asks for beyond ascender and descender.
    int lineGap() const
    {
        // Metrics are in 1/64 pixel and the descender is normally negative, so subtracting it adds
        // its depth. Height 1280, ascender 960 and descender -256 leave 64, which gives 1 pixel; a
        // negative gap becomes 0.
        const FT_Size_Metrics& m = m_face->size->metrics;
        return std::max(0, int((m.height - (m.ascender - m.descender) + 32) >> 6));
    }

    static std::string hex(int code)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%04X", unsigned(code));
        return text;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// "font IMAGE": either baked from a face ("face", "size", "codes",
// "characters", "padding") into a new image written beside the output, or
// "glyph" records over an existing image. "leading" and "tracking" for both.
class FontModule : public ChunkModule
{
public:
    const char* keyword() const override { return "font"; }

    void write(const Block& block, Build& build) override
    {
        const Line& head = block.head;
        head.expectAtMost(2);
        const std::string& image = head.word(1, "image file name");

        // These point into the block, which outlives this call; null means that the line is
        // absent.
        const Line* face = nullptr;
        const Line* size = nullptr;
        const Line* leading = nullptr;
        const Line* tracking = nullptr;
        const Line* padding = nullptr;
        std::vector<const Line*> glyphLines;
        // Code points in the order first asked for, each with its line.
        std::vector<std::pair<int, const Line*>> codes;
        // Maps a code point to the line that first gave it. Baking skips repeats, so ranges may
        // overlap, while a repeated glyph record is an error that names this line.
        std::map<int, int> seenCodes;
        auto addCode = [&](const Line& line, long code) {
            // Checked as long, before the casts to int. In a range such as 0-99999999 the error
            // also ends the caller's loop at 65536.
            if (code < 0 || code > 0xFFFF)
                line.error("code point " + std::to_string(code) + " is outside 0 to 65535 (16-bit glyph records)");
            if (seenCodes.count(int(code)))
                return;
            seenCodes[int(code)] = line.number;
            codes.push_back(std::make_pair(int(code), &line));
        };
        for (const Line& line : block.lines) {
            const std::string& what = line.words[0];
            if (what == "face")
                once(line, face);
            else if (what == "size")
                once(line, size);
            else if (what == "leading")
                once(line, leading);
            else if (what == "tracking")
                once(line, tracking);
            else if (what == "padding")
                once(line, padding);
            else if (what == "glyph")
                glyphLines.push_back(&line);
            else if (what == "codes") {
                if (line.size() < 2)
                    line.error("missing code points");
                for (int i = 1; i < line.size(); ++i) {
                    long first = 0, last = 0;
                    parseRange(line, line.words[size_t(i)], first, last);
                    for (long c = first; c <= last; ++c)
                        addCode(line, c);
                }
            } else if (what == "characters") {
                if (line.size() < 2)
                    line.error("missing characters");
                for (int i = 1; i < line.size(); ++i) {
                    for (unsigned int c : lang::string::toUTF32string(line.words[size_t(i)]))
                        addCode(line, long(c));
                }
            } else {
                line.error("unknown directive \"" + what +
                    "\" in a font block (expected face, size, codes, characters, leading, tracking, padding or glyph)");
            }
        }

        std::vector<Glyph> glyphs;
        int leadingValue = 0;
        std::string imageName;
        if (face) {
            if (!glyphLines.empty())
                glyphLines[0]->error("\"glyph\" records are for fonts over an existing image, not baked ones");
            if (!size)
                head.error("a baked font needs a \"size\" line");
            if (codes.empty())
                head.error("a baked font needs \"codes\" or \"characters\"");
            face->expectAtMost(2);
            size->expectAtMost(2);
            const int pixels = size->integer(1, "size", 1, 1024);
            const Face f(*face, build.inputPath(*face, face->word(1, "font face file")), pixels);
            // Keeps the order in which the code points were first asked for, and blames a missing
            // glyph on the line that asked for it.
            for (const auto& code : codes)
                glyphs.push_back(f.render(*code.second, code.first));
            // Only a default: a "leading" line replaces it below.
            leadingValue = f.lineGap();
            int gap = 1;
            if (padding) {
                padding->expectAtMost(2);
                gap = padding->integer(1, "padding", 0, 64);
            }
            // Sets x and y of each glyph, so it has to run before the records are written.
            imageName = bake(block, build, image, gap, glyphs);
        } else {
            if (!codes.empty() || size || padding)
                head.error("\"codes\", \"characters\", \"size\" and \"padding\" need a \"face\" line");
            const std::string path = build.inputPath(head, image);
            const Pixels sheet = readImage(head, path);
            for (const Line* line : glyphLines) {
                line->expectAtMost(7);
                Glyph g;
                g.code = line->integer(1, "code point", 0, 0xFFFF);
                if (seenCodes.count(g.code))
                    line->error("glyph " + std::to_string(g.code) + " is already defined on line " +
                        std::to_string(seenCodes[g.code]));
                seenCodes[g.code] = line->number;
                g.x = line->integer(2, "x", 0, MAX16);
                g.y = line->integer(3, "y", 0, MAX16);
                g.width = line->integer(4, "width", 0, MAX16);
                g.height = line->integer(5, "height", 0, MAX16);
                g.ascent = line->integer(6, "ascent", MIN16, MAX16);
                // Each value is at most 32767, so the sums cannot overflow an int. A glyph may
                // touch the edge: x 90 and width 10 fit an image 100 wide.
                if (g.x + g.width > sheet.width || g.y + g.height > sheet.height)
                    line->error("glyph " + std::to_string(g.code) + " lies outside the " +
                        std::to_string(sheet.width) + " x " + std::to_string(sheet.height) + " image " + image);
                glyphs.push_back(g);
            }
            imageName = build.placeBesideOutput(head, path);
        }
        if (leading) {
            leading->expectAtMost(2);
            leadingValue = leading->integer(1, "leading", MIN16, MAX16);
        }
        int trackingValue = 0;
        if (tracking) {
            tracking->expectAtMost(2);
            trackingValue = tracking->integer(1, "tracking", MIN16, MAX16);
        }
        // The count is written as a signed 16-bit value, while up to 65536 code points can be
        // asked for.
        if (glyphs.size() > size_t(MAX16))
            head.error("more than 32767 glyphs in one font");

        build.beginChunk("FONT", 1);
        ContainerWriter& out = build.writer();
        out.utf(imageName).i16(leadingValue).i16(trackingValue).i16(int(glyphs.size()));
        // Six 16-bit fields make 12 bytes a glyph. Only the code is unsigned, since code points go
        // up to 65535.
        for (const Glyph& g : glyphs)
            out.u16(g.code).i16(g.x).i16(g.y).i16(g.width).i16(g.height).i16(g.ascent);
        build.endChunk();
    }

private:
    static void once(const Line& line, const Line*& slot)
    {
        if (slot)
            line.error("\"" + line.words[0] + "\" is already given on line " + std::to_string(slot->number));
        slot = &line;
    }

    // "65", "0x41", "32-126" or "0x20-0x7E".
    static void parseRange(const Line& line, const std::string& word, long& first, long& last)
    {
        // Searching from the second character leaves a leading minus in the number, where
        // parseCode() refuses it. "32-126" splits at index 2 into 32 and 126; without a dash,
        // first and last are equal.
        const size_t dash = word.find('-', 1);
        first = parseCode(line, word.substr(0, dash));
        last = dash == std::string::npos ? first : parseCode(line, word.substr(dash + 1));
        if (last < first)
            line.error("range " + word + " ends before it starts");
    }

    static long parseCode(const Line& line, const std::string& text)
    {
        char* end = nullptr;
        // The base is chosen by hand, so "010" is ten and not octal. A bare "0x" is too short to
        // count as hexadecimal and fails at the x.
        const bool isHex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const long v = std::strtol(text.c_str() + (isHex ? 2 : 0), &end, isHex ? 16 : 10);
        // strtol would accept a sign or leading spaces, so a decimal must start with a digit. A
        // number too large for long comes back as the largest long, which addCode() then refuses.
        if (text.empty() || *end || (!isHex && !(text[0] >= '0' && text[0] <= '9')))
            line.error("not a code point or range: " + text);
        return v;
    }

    static std::string bake(const Block& block, Build& build, const std::string& image, int padding,
        std::vector<Glyph>& glyphs)
    {
        if (image.find('/') != std::string::npos || image.find('\\') != std::string::npos)
            block.head.error("the image of a baked font is written beside the output: give a file name only");
        // Items and glyphs share their index, which carries the placed positions back.
        std::vector<Atlas::Item> items(glyphs.size());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            items[i].width = glyphs[i].width;
            items[i].height = glyphs[i].height;
        }
        int width = 0, height = 0;
        Atlas::place(items, padding, width, height);
        if (width > MAX16 || height > MAX16)
            block.head.error("the glyphs need an image larger than 32767 pixels");
        Pixels sheet(width, height);
        // Transparent white around and inside the cells, so that filtering at
        // glyph edges does not darken them.
        for (size_t i = 0; i < sheet.rgba.size(); i += 4)
            sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = 255;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            glyphs[i].x = items[i].x;
            glyphs[i].y = items[i].y;
            sheet.paste(glyphs[i].pixels, glyphs[i].x, glyphs[i].y);
        }
        writePng(block.head, build.outputPath(image), sheet);
        return image;
    }
};

} // namespace

// The class is local to its source file, so this is how createModules() obtains it.
std::unique_ptr<ChunkModule> createFontModule() { return std::unique_ptr<ChunkModule>(new FontModule()); }

} // namespace pack
