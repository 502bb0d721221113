/*
 * Turns a compo block into a COMP chunk of composite sprites, each a list of placed sprites.
 * write() first reads the whole block into records, checking names, order and limits line by line,
 * and only then writes, because each count precedes its records in the chunk. Version 2 adds a
 * second list, the extras, to each composite.
 */
#include "Build.h"
#include "ChunkModule.h"

#include <map>

namespace pack
{

namespace
{

// Coordinates and counts are written as signed 16-bit values, hence these bounds.
const int MAX16 = 32767;
const int MIN16 = -32768;

struct PartRecord
{
    std::string sprite;
    int x = 0;
    int y = 0;
};

struct CompositeRecord
{
    std::string name;
    std::vector<PartRecord> parts;
    std::vector<PartRecord> extras;
};

// "compo [VERSION]", then per composite sprite "composite NAME" followed by
// its "part SPRITE X Y" lines (and, in version 2, "extra SPRITE X Y").
class CompoModule : public ChunkModule
{
public:
    const char* keyword() const override { return "compo"; }

    void write(const Block& block, Build& build) override
    {
        const Line& head = block.head;
        // This chunk has no headerless form, so the block is checked before anything else is read.
        build.requireContainer(head);
        head.expectAtMost(2);
        const int version = head.integer(1, "version", 1, 2, 1);
        std::vector<CompositeRecord> composites;
        // Maps each name to the line that defined it, so that the message about a duplicate can
        // point there.
        std::map<std::string, int> seen;
        for (const Line& line : block.lines) {
            const std::string& what = line.words[0];
            if (what == "composite") {
                line.expectAtMost(2);
                CompositeRecord c;
                c.name = line.word(1, "composite sprite name");
                checkText(line, c.name);
                const auto it = seen.find(c.name);
                if (it != seen.end())
                    line.error("composite sprite \"" + c.name + "\" is already defined on line " +
                        std::to_string(it->second));
                seen[c.name] = line.number;
                composites.push_back(c);
            } else if (what == "part" || what == "extra") {
                if (composites.empty())
                    line.error("\"" + what + "\" before the first \"composite\"");
                if (what == "extra" && version != 2)
                    line.error("\"extra\" records exist only in version 2 (write \"compo 2\")");
                line.expectAtMost(4);
                PartRecord p;
                p.sprite = line.word(1, "sprite name");
                checkText(line, p.sprite);
                p.x = line.integer(2, "x", MIN16, MAX16);
                p.y = line.integer(3, "y", MIN16, MAX16);
                // Records belong to the latest composite, which is why one must come before them.
                std::vector<PartRecord>& list = what == "part" ? composites.back().parts : composites.back().extras;
                // Tested before adding, so 32767 records are accepted and the next is refused;
                // parts and extras are counted separately.
                if (list.size() >= size_t(MAX16))
                    line.error("more than 32767 " + what + " records in one composite sprite");
                list.push_back(p);
            } else {
                line.error("unknown directive \"" + what + "\" in a compo block (expected composite, part or extra)");
            }
        }
        if (composites.size() > size_t(MAX16))
            head.error("more than 32767 composite sprites in one chunk");

        build.beginChunk("COMP", version);
        ContainerWriter& out = build.writer();
        out.i16(int(composites.size()));
        for (const CompositeRecord& c : composites) {
            // A composite with two parts is written as its name, the count 2, then sprite, x and y
            // twice, in the order of the description.
            out.utf(c.name).i16(int(c.parts.size()));
            for (const PartRecord& p : c.parts)
                out.utf(p.sprite).i16(p.x).i16(p.y);
            // In version 2 the extras count is written even when it is 0; version 1 has no such
            // field, so a reader must go by the version.
            if (version == 2) {
                out.i16(int(c.extras.size()));
                for (const PartRecord& p : c.extras)
                    out.utf(p.sprite).i16(p.x).i16(p.y);
            }
        }
        build.endChunk();
    }

private:
    static void checkText(const Line& line, const std::string& text)
    {
        // Measures bytes, not characters, so a name with multi-byte characters reaches the limit
        // sooner.
        if (text.size() > size_t(ContainerWriter::MAX_UTF_BYTES))
            line.error("name longer than 32767 bytes");
    }
};

} // namespace

std::unique_ptr<ChunkModule> createCompoModule() { return std::unique_ptr<ChunkModule>(new CompoModule()); }

} // namespace pack
