// Composite sprite sets ("COMP" chunks, versions 1 and 2), whose parts all find a
// sprite of a 256 x 256 sheet.

#include "GameFuzz.h"

#include "game/CompoSpriteSet.h"
#include "game/SpriteProvider.h"
#include "game/SpriteSheet.h"
#include "io/ByteArrayInputStream.h"

namespace
{

class AnySprite : public game::SpriteProvider
{
public:
    AnySprite() : m_sheet(new game::SpriteSheet(new fuzz::SizedImage))
    {
        m_sprite = m_sheet->createSprite("part", 0, 0, 16, 16, 8, 8);
    }
    game::Sprite* getSprite(const std::string& name) override { return name.empty() ? nullptr : m_sprite; }

private:
    lang::Ptr<game::SpriteSheet> m_sheet;
    game::Sprite* m_sprite;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AnySprite provider;
    fuzz::expectThrowable([&] {
        io::ByteArrayInputStream in(data, int(size));
        lang::Ptr<game::CompoSpriteSet> set(new game::CompoSpriteSet(in, &provider));
    });
    return 0;
}
