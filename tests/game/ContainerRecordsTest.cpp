// Every reader of the chunked container on the same rules: the length of a
// chunk (or sub-chunk) whose body is read is not used, records that run out
// end in the data reader's "Unexpected end of file in {0}." naming the file, and
// passing over bytes outside the data is refused.

#include "GameTestSupport.h"
#include "TextFixtures.h"

#include "game/BitmapFont.h"
#include "game/CompoSpriteSet.h"
#include "game/SpriteProvider.h"
#include "game/SpriteSheet.h"
#include "game/TextGroupSet.h"
#include "io/BundleInputStream.h"
#include "io/ByteArrayInputStream.h"

#include <gtest/gtest.h>

#include <string>

using namespace gametest;

namespace
{

// Selects both the file name and the class that reads the file in outcome().
enum Kind
{
    SHEET,
    FONT,
    COMPO,
    TEXT
};

// A "SPRT" body of version 1 on a.png (64 x 32): count, then the records named.
Bytes sheetBody(int count, const Strings& names)
{
    Bytes b;
    // The count is a parameter of its own, so that a body can announce more records than it holds.
    // A record is a name and six 16-bit numbers.
    b.utf("a.png").i16(count);
    for (const std::string& n : names)
        b.utf(n).i16(0).i16(0).i16(8).i16(8).i16(0).i16(0);
    return b;
}

// A "FONT" body of version 1 on a.png: count, then one 8 x 8 glyph per code.
Bytes fontBody(int count, const std::string& codes)
{
    Bytes b;
    b.utf("a.png").i16(0).i16(0).i16(count);
    for (char c : codes)
        b.i16(c).i16(0).i16(0).i16(8).i16(8).i16(6);
    return b;
}

// A "COMP" body of version 1: one composite "DOOR" with parts parts announced
// and present parts of the sprite S.
Bytes compoBody(int parts, int present)
{
    Bytes b;
    // The leading 1 is the number of composites, not the version, which versioned() puts in front.
    b.i16(1).utf("DOOR").i16(parts);
    for (int i = 0; i < present; ++i)
        b.utf("S").i16(i).i16(0);
    return b;
}

// Chunk bodies start with this version; headerless files are written without it.
Bytes versioned(int version, const Bytes& body) { return Bytes().i16(version).raw(body); }

// Writes whatever length is given, where Bytes::chunk would write the true one; the cases with
// false lengths are made with it.
Bytes withLength(const char* tag, int64_t length, const Bytes& body) { return Bytes().tag(tag).i32(length).raw(body); }

// The form shared by the LDAT list of locales and the LIDS list of ids: a count, then the strings.
Bytes stringsBody(int count, const Strings& list)
{
    Bytes b;
    b.i16(count);
    for (const std::string& s : list)
        b.utf(s);
    return b;
}

// The TXGP form has no count, so the body itself does not say how many texts it holds.
Bytes textsBody(const Strings& list)
{
    Bytes b;
    for (const std::string& s : list)
        b.utf(s);
    return b;
}

// Knows the name S and answers null for others. The pointer is not owned; the fixture's parts
// sheet created the sprite.
class Provider : public game::SpriteProvider
{
public:
    game::Sprite* sprite = nullptr;
    game::Sprite* getSprite(const std::string& name) override { return name == "S" ? sprite : nullptr; }
};

class ContainerRecordsTest : public ::testing::Test
{
protected:
    Bundle bundle;
    SheetContext context;
    // Has to follow context, whose draws its image refers to. It is there to supply the sprite S
    // for composites and is separate from the sheets under test.
    lang::Ptr<game::SpriteSheet> parts = new game::SpriteSheet(new RecordingImage(&context.draws, 8, 8, 8, 8));
    Provider provider;

    void SetUp() override
    {
        // The sheet and font bodies name this image, so it is written before any of them is
        // loaded.
        bundle.write("a.png", "64 32");
        provider.sprite = parts->createSprite("S", 0, 0, 8, 8, 0, 0);
    }

    static std::string fileOf(Kind kind)
    {
        // A name per kind, because the failure messages are compared with the file name in them.
        switch (kind) {
        case SHEET: return "s.dat";
        case FONT: return "f.dat";
        case COMPO: return "c.dat";
        default: return "t.dat";
        }
    }

    // What was loaded ("a,b" for sprites, glyphs, composites; the locales and
    // the first locale's texts for texts) or the message of the failure.
    std::string outcome(Kind kind, const Bytes& file)
    {
        const std::string name = fileOf(kind);
        bundle.write(name, file);
        std::string loaded;
        // Puts a comma before an item unless it is the first.
        const auto add = [&loaded](const std::string& item) { loaded += (loaded.empty() ? "" : ",") + item; };
        const std::string message = messageOf([&] {
            switch (kind) {
            case SHEET: {
                lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(&context, name);
                // Sprites of several chunks add up in one sheet, so two readable chunks give
                // "a,b"; for a font a later chunk replaces the earlier.
                for (const auto& entry : sheet->getSprites())
                    add(entry.first);
                break;
            }
            case FONT: {
                lang::Ptr<game::BitmapFont> font = new game::BitmapFont(&context, name);
                // Glyphs are found by asking for the letters A to Z, so a code outside that range
                // would not show up in the result.
                for (int c = 'A'; c <= 'Z'; ++c)
                    if (font->isCharacterSupported(c))
                        add(std::string(1, char(c)));
                break;
            }
            case COMPO: {
                // As the resource manager reads it: the bundle file copied whole.
                io::BundleInputStream in(name);
                // The copy keeps the name of the bundle stream, which is the full path; failures
                // of composites therefore name that path and not plain c.dat.
                io::ByteArrayInputStream whole(in);
                lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet(whole, &provider);
                for (const auto& entry : set->getCompoSprites())
                    add(entry.first + ":" + std::to_string(entry.second->getSpriteCount()));
                break;
            }
            case TEXT: {
                game::TextGroupSet set(name);
                set.loadLocaleCodes();
                for (const std::string& code : set.getLocales())
                    add(code);
                // Without a locale there is no first one to ask for, and front() on an empty list
                // would be undefined.
                if (set.getLocales().empty())
                    break;
                // Each read walks the file anew: what one passes over, the other may read.
                const std::string text = messageOf([&] {
                    // The inner messageOf keeps a failure of the texts from reaching the outer
                    // one, so the locales already loaded stay in the result and the message
                    // follows them after a bar. A null group adds nothing.
                    if (game::TextGroup* group = set.loadTextGroup(set.getLocales().front()))
                        loaded += "|" + group->get("id");
                });
                if (text != "no exception")
                    loaded += "|" + text;
                break;
            }
            }
        });
        // On failure the message replaces whatever had been collected, so a sheet that breaks off
        // at its second record does not report the first. The literal has to match what messageOf
        // returns when nothing was thrown.
        return message == "no exception" ? loaded : message;
    }
};

} // namespace

// The cases pair chunks that are read, where a false length does no harm, with chunks that are
// passed over, where the length is the sole guide and has to stay inside the data.
TEST_F(ContainerRecordsTest, ReadChunksIgnoreTheirLengthAndRecordsThatRunOutEndInTheDataReader)
{
    struct Case
    {
        const char* what;
        Kind kind;
        Bytes file;
        // What loaded, or the message; a message naming the file where it ends in the file's name.
        std::string expected;
    };
    const Bytes sprtA = versioned(1, sheetBody(1, {"a"}));
    const Bytes sprtB = versioned(1, sheetBody(1, {"b"}));
    // Pieces of a localisation file: one id, one locale and the text that belongs to them, so a
    // full load gives "en_EN|Start".
    const Bytes ids = Bytes().chunk("LIDS", stringsBody(1, {"id"}));
    const Bytes en = Bytes().chunk("LDAT", stringsBody(1, {"en_EN"}));
    const Bytes start = Bytes().chunk("TXGP", textsBody({"Start"}));
    // Taken from the bundle at run time, as the path depends on where the bundle lies.
    const std::string compoPath = bundle.file("c.dat");
    // In the text cases the part before the bar comes from reading the locales and the part after
    // it from reading the texts. With LDAT first and a length of 1000, the locales are read and
    // the length is ignored, but the second read has to skip that chunk and fails. With LDAT last,
    // the text has been found before the false length matters. A message without a bar means that
    // the locale read itself failed, as with JUNK, whose 40 bytes are not there.
    const Case cases[] = {
        // Sheets.
        {"sheet: length 0, the next chunk follows the body", SHEET,
            Bytes::container(withLength("SPRT", 0, sprtA).chunk("SPRT", sprtB)), "a,b"},
        {"sheet: length 1, short of the version", SHEET, Bytes::container(withLength("SPRT", 1, sprtA)), "a"},
        {"sheet: length past the end", SHEET, Bytes::container(withLength("SPRT", 1000, sprtA)), "a"},
        {"sheet: negative length", SHEET, Bytes::container(withLength("SPRT", -1, sprtA).chunk("SPRT", sprtB)),
            "a,b"},
        {"sheet: three records announced, one present", SHEET,
            Bytes::container(Bytes().chunk("SPRT", versioned(1, sheetBody(3, {"a"})))),
            "Unexpected end of file in s.dat."},
        {"headerless sheet: two records announced, one present", SHEET, sheetBody(2, {"a"}),
            "Unexpected end of file in s.dat."},
        {"sheet: a name that runs out", SHEET,
            Bytes::container(Bytes().chunk("SPRT", versioned(1, Bytes().utf("a.png").i16(1).i16(9).u8('x')))),
            "Unexpected end of file in s.dat."},
        // Passing over stays inside the data.
        {"sheet: unknown tag, negative length", SHEET,
            Bytes::container(withLength("XXXX", -4, Bytes()).chunk("SPRT", sprtA)), "Malformed ZQ4T file: s.dat"},
        {"sheet: unknown tag past the end", SHEET, Bytes::container(withLength("XXXX", 64, Bytes().i32(0))),
            "Malformed ZQ4T file: s.dat"},
        {"sheet: version 2 past the end", SHEET,
            Bytes::container(withLength("SPRT", 0x7fffffff, versioned(2, Bytes()))), "Malformed ZQ4T file: s.dat"},
        {"sheet: version 2, length short of the version", SHEET,
            Bytes::container(withLength("SPRT", 1, versioned(2, Bytes())).chunk("SPRT", sprtA)),
            "Malformed ZQ4T file: s.dat"},
        // Fonts.
        {"font: length 0", FONT, Bytes::container(withLength("FONT", 0, versioned(1, fontBody(2, "AB")))), "A,B"},
        {"font: length past the end", FONT, Bytes::container(withLength("FONT", 500, versioned(1, fontBody(1, "C")))),
            "C"},
        {"font: two glyphs announced, one present", FONT,
            Bytes::container(Bytes().chunk("FONT", versioned(1, fontBody(2, "A")))), "Unexpected end of file in f.dat."},
        {"headerless font: two glyphs announced, one present", FONT, fontBody(2, "A"),
            "Unexpected end of file in f.dat."},
        // Composite sets.
        {"composite set: length 2, the version only", COMPO,
            Bytes::container(withLength("COMP", 2, versioned(1, compoBody(2, 2)))), "DOOR:2"},
        {"composite set: negative length", COMPO,
            Bytes::container(withLength("COMP", -9, versioned(1, compoBody(1, 1)))), "DOOR:1"},
        {"composite set: two parts announced, one present", COMPO,
            Bytes::container(Bytes().chunk("COMP", versioned(1, compoBody(2, 1)))),
            "Unexpected end of file in " + compoPath + "."},
        {"composite set: two composites announced, none present", COMPO,
            Bytes::container(Bytes().chunk("COMP", versioned(1, Bytes().i16(2)))),
            "Unexpected end of file in " + compoPath + "."},
        // Localisation files: the sub-chunks read, too.
        {"texts: a TEXT chunk of length 0", TEXT,
            Bytes::container(withLength("TEXT", 0, Bytes().i16(1)).raw(en).raw(ids).raw(start)), "en_EN|Start"},
        {"texts: the last LDAT with a length past the end", TEXT,
            Bytes::container(textChunk(Bytes().raw(ids).raw(start).raw(
                withLength("LDAT", 1000, stringsBody(1, {"en_EN"}))))),
            "en_EN|Start"},
        {"texts: the last LDAT with a negative length", TEXT,
            Bytes::container(textChunk(Bytes().raw(ids).raw(start).raw(
                withLength("LDAT", -1, stringsBody(1, {"en_EN"}))))),
            "en_EN|Start"},
        {"texts: a first LDAT with a length past the end, passed over by the texts' read", TEXT,
            Bytes::container(textChunk(Bytes().raw(withLength("LDAT", 1000, stringsBody(1, {"en_EN"}))))),
            "en_EN|Malformed ZQ4T file: t.dat"},
        {"texts: two ids announced, one present", TEXT,
            Bytes::container(textChunk(Bytes().raw(en).chunk("LIDS", stringsBody(2, {"id"})))),
            "en_EN|Unexpected end of file in t.dat."},
        {"texts: two locales announced, one present", TEXT,
            Bytes::container(textChunk(Bytes().chunk("LDAT", stringsBody(2, {"en_EN"})))),
            "Unexpected end of file in t.dat."},
        {"texts: an unknown sub-chunk past the end", TEXT,
            Bytes::container(textChunk(Bytes().raw(en).raw(withLength("JUNK", 40, Bytes())))),
            "Malformed ZQ4T file: t.dat"},
    };
    // Each case overwrites the file of its kind in the bundle and loads it anew, so the order of
    // the cases does not matter.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, outcome(c.kind, c.file)) << c.what;
}
