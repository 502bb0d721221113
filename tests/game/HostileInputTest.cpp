// Every truncation and a set of byte changes of real resource files (built by
// the container tool), read by every reader. A reader must load the file or
// throw lang::Exception; it runs under the sanitizers too, where a read or a
// draw past a buffer would stop the test.

#include "ContentFixtures.h"
#include "GameTestSupport.h"

#include "game/BitmapFont.h"
#include "game/CompoSpriteSet.h"
#include "game/ContainerReader.h"
#include "game/SpriteProvider.h"
#include "game/SpriteSheet.h"
#include "io/ByteArrayInputStream.h"

#include <fstream>
#include <iterator>

using game::Anchor;

namespace
{

std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Provider : public game::SpriteProvider
{
public:
    lang::Ptr<game::SpriteSheet> sheet;
    game::Sprite* getSprite(const std::string& name) override { return sheet->getSprite(name); }
};

class HostileInputTest : public ::testing::Test
{
protected:
    static gametest::Bundle* s_bundle;
    gametest::SheetContext context;
    Provider provider;

    static void SetUpTestSuite()
    {
        s_bundle = new gametest::Bundle();
        gametest::buildContent(s_bundle->path());
    }
    static void TearDownTestSuite()
    {
        delete s_bundle;
        s_bundle = nullptr;
    }

    void SetUp() override { provider.sheet = new game::SpriteSheet(&context, "sheet.dat"); }

    // Loads and uses one variant; false when it threw.
    bool load(const std::string& kind, const std::vector<unsigned char>& bytes)
    {
        try {
            if (kind == "compo") {
                io::ByteArrayInputStream stream(bytes.data(), int(bytes.size()));
                lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet(stream, &provider);
                for (const auto& entry : set->getCompoSprites())
                    entry.second->draw(&context, 10, 10, Anchor(Anchor::VCENTER, Anchor::HCENTER));
                return true;
            }
            // In memory, as if read from the bundle file "variant.dat" beside the images.
            game::ContainerReader file(bytes.data(), int(bytes.size()), "variant.dat");
            if (kind == "sheet") {
                lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(&context, file);
                for (const auto& entry : sheet->getSprites())
                    entry.second->draw(&context, 5, 5, Anchor(Anchor::BOTTOM, Anchor::RIGHT));
            } else {
                lang::Ptr<game::BitmapFont> font = new game::BitmapFont(&context, file);
                font->drawString(&context, "Hello, world 01\xc3\xa9", 0, 20, Anchor(Anchor::VCENTER, Anchor::HCENTER));
                font->getStringWidth("abc", 1, 9);
                font->filter("xyz");
            }
            return true;
        } catch (const lang::Exception&) {
            return false;
        }
    }

    void attack(const std::string& kind, const std::string& file)
    {
        const std::vector<unsigned char> original = readFile(s_bundle->file(file));
        ASSERT_FALSE(original.empty()) << file;
        ASSERT_TRUE(load(kind, original)) << file;
        int refused = 0;
        for (size_t n = 0; n < original.size(); ++n) {
            const std::vector<unsigned char> cut(original.begin(), original.begin() + std::ptrdiff_t(n));
            refused += !load(kind, cut);
        }
        // A headerless file cut after a record is still a valid file; most cuts are not.
        EXPECT_GT(refused, int(original.size()) / 2) << file;
        const unsigned char patterns[] = {0xff, 0x80, 0x7f, 0x01};
        for (size_t i = 0; i < original.size(); ++i) {
            for (unsigned char p : patterns) {
                std::vector<unsigned char> changed = original;
                changed[i] = p == 0xff ? (unsigned char)(changed[i] ^ 0xff) : p;
                load(kind, changed);
            }
        }
        context.draws.clear();
    }
};

gametest::Bundle* HostileInputTest::s_bundle = nullptr;

} // namespace

TEST_F(HostileInputTest, SpriteSheets)
{
    attack("sheet", "sheet.dat");
    attack("sheet", "sheet-old.dat");
    attack("sheet", "packed.dat");
}

TEST_F(HostileInputTest, CompositeSpriteSets) { attack("compo", "compo.dat"); }

TEST_F(HostileInputTest, BitmapFonts)
{
    attack("font", "digits.dat");
    attack("font", "digits-old.dat");
    attack("font", "font.dat");
}
