/*
 * Writes the chunk for a "sheet" block. Depending on the head line, cutSprites() checks rectangles
 * over an existing image, or packSprites() reads one image per sprite, places them on a new sheet
 * and writes it as a PNG. Both fill the same list of records in the order of the lines and return
 * the image name; write() then emits both, so the chunk has one layout whichever way was taken.
 */
#include "Atlas.h"
#include "Build.h"
#include "ChunkModule.h"
#include "ImageFile.h"

#include <map>

namespace pack
{

namespace
{

const int MAX16 = 32767;
const int MIN16 = -32768;

// The pivots are 0 when the line leaves them out, and are the only numbers here that may be
// negative.
struct SpriteRecord
{
    std::string name;
    int x = 0, y = 0, width = 0, height = 0, pivotX = 0, pivotY = 0;
};

// "sheet IMAGE" over an existing image, or "sheet IMAGE pack [PADDING]" made
// from one image file per sprite.
class SheetModule : public ChunkModule
{
public:
    const char* keyword() const override { return "sheet"; }

    void write(const Block& block, Build& build) override
    {
        const Line& head = block.head;
        // The longest form, "sheet IMAGE pack PADDING", has 4 words.
        head.expectAtMost(4);
        const std::string& image = head.word(1, "image file name");
        bool packed = false;
        int padding = 1;
        if (head.size() > 2) {
            if (head.words[2] != "pack")
                head.error("expected \"pack\" after the image name, found \"" + head.words[2] + "\"");
            packed = true;
            padding = head.integer(3, "padding", 0, 64, 1);
        }
        std::vector<SpriteRecord> records;
        std::string imageName;
        if (packed)
            imageName = packSprites(block, build, image, padding, records);
        else
            imageName = cutSprites(block, build, image, records);
        // The count goes into a signed 16-bit field.
        if (records.size() > size_t(MAX16))
            head.error("more than 32767 sprites in one sheet");

        build.beginChunk("SPRT", 1);
        ContainerWriter& out = build.writer();
        out.utf(imageName).i16(int(records.size()));
        // A record is the name with its 2-byte length, then six 16-bit fields: a name of 4 bytes
        // makes a record of 18.
        for (const SpriteRecord& r : records)
            out.utf(r.name).i16(r.x).i16(r.y).i16(r.width).i16(r.height).i16(r.pivotX).i16(r.pivotY);
        build.endChunk();
    }

private:
    // Names are unique within a sheet.
    static void checkName(const Line& line, const std::string& name, std::map<std::string, int>& seen)
    {
        // utf() would refuse such a name too, but its error could not name the line.
        if (name.size() > size_t(ContainerWriter::MAX_UTF_BYTES))
            line.error("sprite name longer than 32767 bytes");
        // Looked up before storing, so that the message names the first line and not the current
        // one.
        const auto it = seen.find(name);
        if (it != seen.end())
            line.error("sprite \"" + name + "\" is already defined on line " + std::to_string(it->second));
        seen[name] = line.number;
    }

    static void expectSprite(const Line& line)
    {
        if (line.words[0] != "sprite")
            line.error("unknown directive \"" + line.words[0] + "\" in a sheet block (expected sprite)");
    }

    // sprite NAME X Y WIDTH HEIGHT [PIVOTX PIVOTY]
    static std::string cutSprites(const Block& block, Build& build, const std::string& image,
        std::vector<SpriteRecord>& records)
    {
        const std::string path = build.inputPath(block.head, image);
        const Pixels pixels = readImage(block.head, path);
        std::map<std::string, int> seen;
        for (const Line& line : block.lines) {
            expectSprite(line);
            line.expectAtMost(8);
            SpriteRecord r;
            r.name = line.word(1, "sprite name");
            checkName(line, r.name, seen);
            r.x = line.integer(2, "x", 0, MAX16);
            r.y = line.integer(3, "y", 0, MAX16);
            r.width = line.integer(4, "width", 0, MAX16);
            r.height = line.integer(5, "height", 0, MAX16);
            r.pivotX = line.integer(6, "pivot x", MIN16, MAX16, 0);
            r.pivotY = line.integer(7, "pivot y", MIN16, MAX16, 0);
            // Seven words mean that pivot x is given without pivot y; the fallback alone would
            // quietly make it 0.
            if (line.size() == 7)
                line.error("missing pivot y");
            // The sums stay within int because each part is at most 32767. Touching the edge is
            // allowed: x 48 and width 16 fit an image 64 wide.
            if (r.x + r.width > pixels.width || r.y + r.height > pixels.height)
                line.error("sprite \"" + r.name + "\" lies outside the " + std::to_string(pixels.width) + " x " +
                    std::to_string(pixels.height) + " image " + image);
            records.push_back(r);
        }
        return build.placeBesideOutput(block.head, path);
    }

    // sprite NAME FILE [PIVOTX PIVOTY]
    static std::string packSprites(const Block& block, Build& build, const std::string& image, int padding,
        std::vector<SpriteRecord>& records)
    {
        if (image.find('/') != std::string::npos || image.find('\\') != std::string::npos)
            block.head.error("the image of a packed sheet is written beside the output: give a file name only");
        // pieces, items and records grow together, one entry per line, so one index joins them in
        // the loop that fills the sheet.
        std::vector<Pixels> pieces;
        std::vector<Atlas::Item> items;
        std::map<std::string, int> seen;
        for (const Line& line : block.lines) {
            expectSprite(line);
            line.expectAtMost(5);
            SpriteRecord r;
            r.name = line.word(1, "sprite name");
            checkName(line, r.name, seen);
            pieces.push_back(readImage(line, build.inputPath(line, line.word(2, "image file"))));
            r.pivotX = line.integer(3, "pivot x", MIN16, MAX16, 0);
            r.pivotY = line.integer(4, "pivot y", MIN16, MAX16, 0);
            // Here four words are the form with pivot x alone, since one file name takes the place
            // of the four numbers.
            if (line.size() == 4)
                line.error("missing pivot y");
            Atlas::Item item;
            item.width = pieces.back().width;
            item.height = pieces.back().height;
            items.push_back(item);
            records.push_back(r);
        }
        int width = 0, height = 0;
        Atlas::place(items, padding, width, height);
        // Checked before the sheet is allocated; positions and sizes must also fit their 16-bit
        // fields.
        if (width > MAX16 || height > MAX16)
            block.head.error("the packed sprites need an image larger than 32767 pixels");
        Pixels sheet(width, height);
        for (size_t i = 0; i < items.size(); ++i) {
            // Must come before extrude(), which reads the border pixels from the sheet itself. A
            // padding of 4 repeats the border by 2 pixels; the default of 1 halves to 0, so
            // nothing is repeated.
            sheet.paste(pieces[i], items[i].x, items[i].y);
            // Half the gap each way: neighbours never overwrite each other.
            sheet.extrude(items[i].x, items[i].y, items[i].width, items[i].height, padding / 2);
            records[i].x = items[i].x;
            records[i].y = items[i].y;
            records[i].width = items[i].width;
            records[i].height = items[i].height;
        }
        // Written once all sprites are in place; the chunk then refers to the image by its bare
        // name.
        writePng(block.head, build.outputPath(image), sheet);
        return image;
    }
};

} // namespace

// Gives createModules() a module without exposing the class.
std::unique_ptr<ChunkModule> createSheetModule() { return std::unique_ptr<ChunkModule>(new SheetModule()); }

} // namespace pack
