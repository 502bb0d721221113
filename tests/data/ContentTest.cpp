// The built content opens through the game's readers, and holds what the
// descriptions in data/ list: every sprite with its pivot and some ink, every
// composite sprite over sprites that exist, every font glyph any text needs,
// the same texts and placeholders in every locale, playable sounds, and Lua
// files that decipher under the content key and compile.

#include "game/GameTestSupport.h"

#include "audio/AudioReader.h"
#include "game/BitmapFont.h"
#include "game/CompoSprite.h"
#include "game/CompoSpriteSet.h"
#include "game/Resources.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "game/TextGroup.h"
#include "game/TextGroupSet.h"
#include "io/BundleInputStream.h"
#include "io/ByteArrayInputStream.h"
#include "io/detail.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "util/AES.h"
#include "util/CipherKeys.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// CONTENT is the built tree that the game's readers open, SOURCE the descriptions it is compared
// with. Both paths are fixed when the test is compiled.
const std::string CONTENT = TUMBLE_CONTENT_ROOT;
const std::string SOURCE = TUMBLE_DATA_SOURCE;

// The words of each line of a description, comments and blank lines dropped
// (quoted words do not occur in ours).
std::vector<std::vector<std::string>> descriptionLines(const std::string& path)
{
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(path);
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. A file that
    // does not open is reported here and gives an empty list.
    EXPECT_TRUE(in) << path;
    for (std::string line; std::getline(in, line);) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (!w.empty())
            lines.push_back(w);
    }
    return lines;
}

// The extension includes its dot, as in ".txt". Subfolders are not entered, and a folder that does
// not exist makes the iterator throw.
std::vector<fs::path> filesIn(const std::string& folder, const std::string& extension)
{
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension)
            out.push_back(entry.path());
    // Directory order is unspecified, so sorting keeps the order of checks and messages stable
    // between machines.
    std::sort(out.begin(), out.end());
    return out;
}

// A file that cannot be opened gives an empty vector, without an error.
std::vector<unsigned char> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Code points of UTF-8 text; an invalid byte becomes -1.
std::vector<int> codePoints(const std::string& text)
{
    std::vector<int> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // n is the number of bytes that follow the lead byte, read from its top bits: 0xC3 >> 5 is
        // 6, so one follows; 0xE2 >> 4 is 14, so two; 0xF0 >> 3 is 30, so three. A stray
        // continuation byte such as 0x80 matches none of these and gives -1.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // For n above 0 this catches a sequence that runs past the end of the text; for n == 0 the
        // added 1 keeps the test false. After a bad lead byte the scan moves on by one byte and
        // tries again.
        if (n < 0 || i + size_t(n) >= text.size() + (n == 0 ? 1 : 0)) {
            out.push_back(-1);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1f for n = 1, 0x0f for 2, 0x07 for
        // 3. Each following byte then adds six bits. For C3 BC: 0xC3 & 0x1f is 3, 3 << 6 is 192,
        // and 192 | 0x3C is 252, which is U+00FC.
        int cp = n == 0 ? c : c & (0x3f >> n);
        for (int k = 1; k <= n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3f);
        out.push_back(cp);
        i += size_t(n) + 1;
    }
    return out;
}

// One sheet as its description gives it, the expectation that the built sheet is held against. The
// name is the stem of the description file and also that of the built .dat file.
struct SheetSource
{
    std::string name;
    struct Entry
    {
        std::string sprite;
        int pivotX, pivotY;
    };
    std::vector<Entry> sprites;
};

std::vector<SheetSource> sheetSources()
{
    std::vector<SheetSource> out;
    for (const fs::path& path : filesIn(SOURCE + "/images", ".txt")) {
        const auto lines = descriptionLines(path.string());
        // The first word of a description tells its kind. Composite descriptions lie in the same
        // folder and are passed over here.
        if (lines.empty() || lines[0][0] != "sheet")
            continue;
        SheetSource s{path.stem().string(), {}};
        for (const auto& w : lines)
            if (w[0] == "sprite") {
                // A sprite line has five words, with the name second and the pivot in the last
                // two. A line of another length is reported and left out, so the sprite count of
                // its sheet will differ as well.
                EXPECT_EQ(w.size(), 5u) << path << ": " << w[1] << " should give its pivot";
                if (w.size() == 5)
                    s.sprites.push_back({w[1], std::stoi(w[3]), std::stoi(w[4])});
            }
        out.push_back(s);
    }
    return out;
}

// Points the bundle path at the built content for the length of a test, so that names such as
// "data/images/game.dat" resolve there.
class ContentTest : public ::testing::Test
{
protected:
    gametest::SheetContext context;
    std::string previousBundle;

    void SetUp() override
    {
        // The bundle path is not part of the fixture and would carry over into later tests, so the
        // old value is kept here and put back in TearDown.
        previousBundle = io::detail::bundlePath();
        io::detail::setBundlePath(CONTENT);
    }
    void TearDown() override { io::detail::setBundlePath(previousBundle); }

    // The packed image of a sheet decoded by the test context.
    const gametest::RecordingImage& imageOf(const game::SpriteSheet& sheet)
    {
        // The cast is unchecked: it holds for sheets created with this fixture's context. The
        // result is a reference, so callers assert first that the image is not null.
        return *static_cast<const gametest::RecordingImage*>(sheet.getImage());
    }
};

TEST_F(ContentTest, EverySheetHoldsExactlyItsDescribedSpritesEachWithInk)
{
    const auto sources = sheetSources();
    // A floor on the count, so that a wrong source path cannot let the test pass with nothing to
    // compare.
    ASSERT_GE(sources.size(), 4u);
    // Collects the names across the sheets: a second insert of the same name fails, which shows a
    // duplicate even between two sheets.
    std::set<std::string> allNames;
    for (const SheetSource& source : sources) {
        SCOPED_TRACE(source.name);
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(&context, "data/images/" + source.name + ".dat");
        ASSERT_NE(sheet->getImage(), nullptr);
        const auto& image = imageOf(*sheet);
        ASSERT_FALSE(image.pixels.empty()) << "the sheet image is not a PNG file";
        // Equal counts, together with each described name being found below, mean that the sheet
        // holds no sprite beyond the description.
        EXPECT_EQ(sheet->getSprites().size(), source.sprites.size());
        for (const auto& entry : source.sprites) {
            SCOPED_TRACE(entry.sprite);
            EXPECT_TRUE(allNames.insert(entry.sprite).second) << "a sprite name is used by two sheets";
            const game::Sprite* sprite = sheet->getSprite(entry.sprite);
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->getPivotX(), entry.pivotX);
            EXPECT_EQ(sprite->getPivotY(), entry.pivotY);
            ASSERT_GT(sprite->getWidth(), 0);
            // These bounds are asserted, not merely expected, because the loop below uses them to
            // index the pixel array.
            ASSERT_LE(sprite->getPositionInSheetX() + sprite->getWidth(), image.width());
            ASSERT_LE(sprite->getPositionInSheetY() + sprite->getHeight(), image.height());
            int inked = 0;
            for (int y = 0; y < sprite->getHeight(); ++y)
                for (int x = 0; x < sprite->getWidth(); ++x) {
                    // Pixels lie row by row, four bytes each, with alpha last. In an image 256
                    // wide, the pixel at x 10, y 2 starts at (2 * 256 + 10) * 4 = 2088 and has its
                    // alpha at 2091.
                    const size_t at = (size_t(sprite->getPositionInSheetY() + y) * size_t(image.width()) +
                                       size_t(sprite->getPositionInSheetX() + x)) * 4;
                    // The comparison adds 0 or 1, so nearly transparent pixels, with alpha up to
                    // 32, do not count as ink.
                    inked += image.pixels[at + 3] > 32;
                }
            // More than a twentieth of the area must be inked: a 40 x 40 sprite has 1600 pixels
            // and needs at least 81.
            EXPECT_GT(inked, sprite->getWidth() * sprite->getHeight() / 20) << "the sprite is (nearly) blank";
        }
    }
    // The host draws these itself.
    for (const char* name : {"RESIZER", "TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3", "VORP_SPECIAL",
                             "PARTICLE_SLINGDOT"})
        EXPECT_EQ(allNames.count(name), 1u) << name;
}

// The last shot's trail stays in sight while the player aims the next one:
// its dots are smaller and fainter than the aiming preview's, and its puff
// (where the shot first hit) fainter, or the two read as one path.
TEST_F(ContentTest, TheFlightTrailsDotsAreSmallerAndFainterThanTheAimingDots)
{
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(&context, "data/images/game.dat");
    ASSERT_NE(sheet->getImage(), nullptr);
    const auto& image = imageOf(*sheet);
    ASSERT_FALSE(image.pixels.empty());
    // The highest alpha within a sprite's rectangle, from 0 to 255. One strong pixel decides it,
    // so it measures the densest spot of a dot and not its average.
    auto strongestAlpha = [&](const game::Sprite& sprite) {
        int most = 0;
        for (int y = 0; y < sprite.getHeight(); ++y)
            for (int x = 0; x < sprite.getWidth(); ++x) {
                const size_t at = (size_t(sprite.getPositionInSheetY() + y) * size_t(image.width()) +
                                   size_t(sprite.getPositionInSheetX() + x)) * 4;
                most = std::max(most, int(image.pixels[at + 3]));
            }
        return most;
    };
    // The aiming dot is the yardstick for both the trail dots and the puff, so it is looked up
    // once and must exist.
    const game::Sprite* aim = sheet->getSprite("PARTICLE_SLINGDOT");
    ASSERT_NE(aim, nullptr);
    for (const char* name : {"TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3"}) {
        SCOPED_TRACE(name);
        const game::Sprite* trail = sheet->getSprite(name);
        ASSERT_NE(trail, nullptr);
        EXPECT_LT(trail->getWidth(), aim->getWidth());
        // At most six tenths of the aiming dot's strength, in whole numbers: if that dot reaches
        // 255, a trail dot may reach 1530 / 10 = 153.
        EXPECT_LE(strongestAlpha(*trail), strongestAlpha(*aim) * 6 / 10);
    }
    const game::Sprite* puff = sheet->getSprite("VORP_SPECIAL");
    ASSERT_NE(puff, nullptr);
    // The puff is held to the same limit on strength but not to one on width.
    EXPECT_LE(strongestAlpha(*puff), strongestAlpha(*aim) * 6 / 10) << "the puff";
}

TEST_F(ContentTest, CompositeSpritesLoadOverTheSheetsWithTheirDescribedParts)
{
    game::Resources resources(&context);
    // Resources puts this path before the names it is given, so the calls below start at "images/"
    // where the sheet tests above write "data/images/".
    resources.setPath("data");
    // The sheets are loaded first, because the parts of the composites are sprites of these sheets
    // and are looked up in the same Resources below.
    for (const SheetSource& source : sheetSources())
        resources.createSpriteSheet("images/" + source.name + ".dat", false);

    for (const fs::path& path : filesIn(SOURCE + "/images", ".txt")) {
        const auto lines = descriptionLines(path.string());
        if (lines.empty() || lines[0][0] != "compo")
            continue;
        SCOPED_TRACE(path.filename().string());
        game::CompoSpriteSet* set = resources.createCompoSpriteSet("images/" + path.stem().string() + ".dat", false);
        ASSERT_NE(set, nullptr);
        std::map<std::string, std::vector<std::string>> described;
        std::string current;
        for (const auto& w : lines) {
            // The assignment inside the index does two things: it makes this composite the one
            // that the following part lines belong to, and it creates its entry at once, so a
            // composite without parts is still counted.
            if (w[0] == "composite")
                described[current = w[1]];
            else if (w[0] == "part")
                described[current].push_back(w[1]);
        }
        ASSERT_FALSE(described.empty());
        // Compares the number of composites both ways: one that the build added or dropped shows
        // here, before the lookups by name.
        EXPECT_EQ(set->getCompoSprites().size(), described.size());
        for (const auto& entry : described) {
            SCOPED_TRACE(entry.first);
            const game::CompoSprite* compo = resources.getCompoSprite(entry.first);
            ASSERT_NE(compo, nullptr);
            // Asserted because the loop below asks for entries by index up to the described count.
            ASSERT_EQ(compo->getSpriteCount(), int(entry.second.size()));
            // Compares sprite pointers position by position, so the parts must be the very sprites
            // of the loaded sheets and stand in the described order.
            for (size_t i = 0; i < entry.second.size(); ++i)
                EXPECT_EQ(compo->getSpriteEntry(int(i)).sprite.get(), resources.getSprite(entry.second[i]))
                    << "part " << entry.second[i];
            EXPECT_GT(compo->getWidth(), 0);
        }
    }
}

// Every locale of TEXTS_BASIC, loaded: locale to {id: text}.
std::map<std::string, std::map<std::string, std::string>> loadTexts()
{
    std::map<std::string, std::map<std::string, std::string>> out;
    lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet("data/TEXTS_BASIC");
    // The codes have to be loaded before getLocales is asked for them.
    set->loadLocaleCodes();
    for (const std::string& locale : set->getLocales()) {
        game::TextGroup* group = set->loadTextGroup(locale);
        // An EXPECT with a skip, since this function returns a value. A locale that fails to load,
        // or has no ids, gets no entry in the result, so the caller's count of locales then falls
        // short.
        EXPECT_NE(group, nullptr) << locale;
        if (!group)
            continue;
        std::vector<std::string> ids;
        group->getIDs(ids);
        for (const std::string& id : ids)
            out[locale][id] = group->get(id);
    }
    return out;
}

TEST_F(ContentTest, EveryLocaleHasEverySourceTextWithTheSamePlaceholders)
{
    const auto texts = loadTexts();
    ASSERT_EQ(texts.size(), 2u);
    // The map is sorted by key, so with two entries the first and the last are the whole set.
    ASSERT_EQ(texts.begin()->first, "de_DE");
    ASSERT_EQ(texts.rbegin()->first, "en_EN");

    // The ids of the English source file, as the scripts will ask for them.
    std::set<std::string> sourceIds;
    // A text line reads as id, "=", text. Only the id is needed here, so it does not matter that
    // the text has been split into words.
    for (const auto& w : descriptionLines(SOURCE + "/localization/en_EN.txt"))
        if (w.size() >= 2 && w[1] == "=")
            sourceIds.insert(w[0]);
    ASSERT_GT(sourceIds.size(), 20u);

    const std::regex placeholder("%[0-9]");
    // A multiset, since a translation may reorder placeholders but not drop or repeat them: "%1 of
    // %2" matches "%2 von %1", while "%1 %1" does not match "%1".
    auto placeholders = [&](const std::string& text) {
        std::multiset<std::string> out;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
            out.insert(it->str());
        return out;
    };
    const auto& english = texts.at("en_EN");
    for (const auto& locale : texts) {
        SCOPED_TRACE(locale.first);
        std::set<std::string> ids;
        for (const auto& t : locale.second)
            ids.insert(t.first);
        // Set equality works in both directions: a missing id and a surplus id both fail.
        EXPECT_EQ(ids, sourceIds);
        for (const auto& t : locale.second) {
            EXPECT_FALSE(t.second.empty()) << t.first;
            EXPECT_EQ(placeholders(t.second), placeholders(english.at(t.first))) << t.first;
        }
    }
}

TEST_F(ContentTest, EveryFontDrawsEveryCharacterOfEveryText)
{
    const auto texts = loadTexts();
    ASSERT_FALSE(texts.empty());
    const auto fonts = filesIn(SOURCE + "/fonts", ".txt");
    ASSERT_GE(fonts.size(), 2u);
    for (const fs::path& source : fonts) {
        std::string name = source.stem().string();
        // Descriptions and built fonts differ in case: a description small.txt would be looked for
        // as FONT_SMALL.
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        SCOPED_TRACE("FONT_" + name);
        lang::Ptr<game::BitmapFont> font = new game::BitmapFont(&context, "data/FONT_" + name);
        EXPECT_GT(font->getMaxAscending(), 0);
        EXPECT_GT(font->getStringWidth("Tumble", 0, 6), 0);
        // The printable ASCII range, 32 to 126, is required even where no text uses a character.
        for (int c = 32; c < 127; ++c)
            EXPECT_TRUE(font->isCharacterSupported(c)) << c;
        for (const auto& locale : texts)
            for (const auto& t : locale.second)
                for (int c : codePoints(t.second)) {
                    // codePoints marks a bad byte with -1. The check stops the test there, so that
                    // a broken text is not reported as a missing glyph.
                    ASSERT_GE(c, 0) << locale.first << " " << t.first << " is not UTF-8";
                    // A newline is the one character of a text that needs no glyph.
                    if (c != '\n') {
                        EXPECT_TRUE(font->isCharacterSupported(c))
                            << locale.first << " " << t.first << ": U+" << std::hex << c;
                    }
                }
    }
}

TEST_F(ContentTest, SoundsAreShortMono16BitPcm)
{
    // Lists the built folder, not the sources. Sounds beyond the ten names below are allowed, but
    // must meet the same format.
    const auto sounds = filesIn(CONTENT + "/data/audio", ".wav");
    std::set<std::string> names;
    for (const fs::path& path : sounds)
        names.insert(path.stem().string());
    for (const char* expected : {"hit_wood", "hit_stone", "hit_glass", "break_wood", "break_stone", "break_glass",
                                 "launch", "splash", "victory", "click"})
        EXPECT_EQ(names.count(expected), 1u) << expected;
    for (const fs::path& path : sounds) {
        SCOPED_TRACE(path.filename().string());
        lang::Ptr<io::InputStream> in = new io::BundleInputStream("data/audio/" + path.filename().string());
        audio::AudioReader reader(in, io::WAV);
        EXPECT_EQ(reader.channels(), 1);
        EXPECT_EQ(reader.bitsPerSample(), 16);
        EXPECT_EQ(reader.sampleRate(), 22050);
        EXPECT_GT(reader.dataSize(), 0);
        // 22050 samples a second, two bytes each, for two seconds: 88200 bytes at most.
        EXPECT_LE(reader.dataSize(), 22050 * 2 * 2) << "longer than two seconds";
        // Not silence, and not clipped flat.
        std::vector<short> samples(size_t(reader.dataSize() / 2));
        // readData counts in bytes while the buffer counts in 16-bit samples, hence the halved
        // size above. A short read would leave zeros at the end and distort the peak check, so it
        // stops the test.
        ASSERT_EQ(reader.readData(samples.data(), 0, reader.dataSize()), reader.dataSize());
        int peak = 0, full = 0;
        for (short s : samples) {
            peak = std::max(peak, std::abs(int(s)));
            // Taken as int, -32768 has the magnitude 32768, so both ends of the 16-bit range count
            // as full scale.
            full += std::abs(int(s)) >= 32767;
        }
        EXPECT_GT(peak, 8000);
        // Up to three samples at full scale pass, as a single loud peak may touch the limit; a
        // flattened wave has many more.
        EXPECT_LT(full, 4);
    }
}

TEST_F(ContentTest, LuaFilesDecipherUnderTheContentKeyAndCompile)
{
    std::vector<fs::path> files;
    for (const char* folder : {"scripts", "common", "levels"}) {
        const fs::path root = fs::path(CONTENT) / "data" / folder;
        // The recursive iterator throws on a folder that does not exist, and not each of the three
        // has to be there.
        if (fs::exists(root))
            for (const auto& entry : fs::recursive_directory_iterator(root))
                if (entry.path().extension() == ".lua")
                    files.push_back(entry.path());
    }
    // As many as there are sources.
    size_t sources = 0;
    for (const char* folder : {"scripts", "common", "levels"})
        if (fs::exists(SOURCE + "/" + folder))
            for (const auto& entry : fs::recursive_directory_iterator(SOURCE + "/" + folder))
                sources += entry.path().extension() == ".lua";
    // Compares counts, not names: a script that the build left out, or a stale one in the built
    // tree, makes them differ.
    ASSERT_EQ(files.size(), sources);
    ASSERT_GE(files.size(), 1u);

    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<unsigned char> cipher = readFile(path);
        std::vector<unsigned char> plain;
        // The cipher object is made anew for each file, so no state carries over from the previous
        // one.
        util::AES aes(util::CipherKeys::contentKey());
        ASSERT_TRUE(aes.decrypt(cipher, plain));
        lua_State* lua = luaL_newstate();
        // This compiles the text without running it, and leaves either the compiled function or an
        // error message on the stack.
        const int status = luaL_loadbuffer(lua, reinterpret_cast<const char*>(plain.data()), plain.size(), "file");
        // The message is read only on failure: after success the top of the stack is a function,
        // for which lua_tostring gives null. It must be read before lua_close, which frees the
        // string.
        EXPECT_EQ(status, 0) << (status ? lua_tostring(lua, -1) : "");
        lua_close(lua);

        // Applies to files directly inside a folder named levels. They are read again through the
        // engine's own table reader, from the text deciphered above.
        if (path.parent_path().filename() == "levels") {
            // A level names its own file, or the host refuses it.
            lang::Ptr<lua::LuaState> state = new lua::LuaState();
            lua::LuaTable level(state.get());
            io::ByteArrayInputStream in(plain.data(), int(plain.size()));
            level.read(in);
            EXPECT_EQ(level.getString("filename"), path.filename().string());
        }
    }
}

} // namespace
