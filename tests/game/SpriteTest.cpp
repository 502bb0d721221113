/*
 * Checks the sprite's arithmetic without a file: a sheet is built straight over a recording image,
 * sprites are made on it with createSprite, and each draw lands in context.draws, where position,
 * size, corners and texture coordinates can be read back. The image is smaller than its texture,
 * so a mix-up of the two sizes shows in the numbers. Tests that draw in a loop clear the list
 * first.
 */
#include "GameTestSupport.h"

#include "game/Sprite.h"
#include "game/SpriteSheet.h"

using game::Anchor;
using game::Sprite;
using game::SpriteSheet;
using gametest::Draw;
using gametest::RecordingImage;
using gametest::SheetContext;

namespace
{

// A 128 x 64 image on a 256 x 128 texture.
class SpriteTest : public ::testing::Test
{
protected:
    SheetContext context;
    // Member order matters here: the image is given the address of context.draws and the sprite is
    // made by the sheet, so context must be declared first and sprite last.
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(new RecordingImage(&context.draws, 128, 64, 256, 128));
    Sprite* sprite = sheet->createSprite("S", 8, 16, 40, 21, 10, 20);
};

} // namespace

TEST_F(SpriteTest, AnchorsMoveTheDrawingPosition)
{
    struct Case
    {
        Anchor anchor;
        float x;
        float y;
    };
    // The size is 40 x 21 and the pivot (10, 20). Centring halves in integers, so y moves by 21 /
    // 2 = 10 to 90; bottom gives 100 - 21 = 79. BASELINE acts like VPIVOT, 100 - 20 = 80, and the
    // unknown values 9, 9 move nothing.
    const Case cases[] = {
        {Anchor(Anchor::TOP, Anchor::LEFT), 100, 100},
        {Anchor(Anchor::VCENTER, Anchor::HCENTER), 80, 90},
        {Anchor(Anchor::BOTTOM, Anchor::RIGHT), 60, 79},
        {Anchor(Anchor::BASELINE, Anchor::HPIVOT), 90, 80},
        {Anchor(Anchor::VPIVOT, Anchor::HPIVOT), 90, 80},
        {Anchor(9, 9), 100, 100},
    };
    for (const Case& c : cases) {
        context.draws.clear();
        sprite->draw(&context, 100, 100, c.anchor);
        ASSERT_EQ(1u, context.draws.size());
        const Draw& d = context.draws[0];
        EXPECT_EQ(c.x, d.x) << c.anchor.vertical << "/" << c.anchor.horizontal;
        EXPECT_EQ(c.y, d.y) << c.anchor.vertical << "/" << c.anchor.horizontal;
        EXPECT_EQ(40.f, d.width);
        EXPECT_EQ(21.f, d.height);
    }
}

TEST_F(SpriteTest, StretchedDrawMovesByTheNaturalSize)
{
    // The anchor offset ignores the requested size: right gives 100 - 40 = 60, where the stretched
    // width would give 20.
    sprite->draw(&context, 100, 100, 80, 42, Anchor(Anchor::BOTTOM, Anchor::RIGHT));
    sprite->draw(&context, 100, 100, 80, 42, Anchor(Anchor::VCENTER, Anchor::HCENTER));
    ASSERT_EQ(2u, context.draws.size());
    EXPECT_EQ(60.f, context.draws[0].x);
    EXPECT_EQ(79.f, context.draws[0].y);
    EXPECT_EQ(80.f, context.draws[0].width);
    EXPECT_EQ(42.f, context.draws[0].height);
    EXPECT_EQ(80.f, context.draws[1].x);
    EXPECT_EQ(90.f, context.draws[1].y);
}

TEST_F(SpriteTest, TextureCoordinatesUseTheTextureSize)
{
    const math::float2* uv = sprite->getTextureCoordinates();
    // The order is top left, top right, bottom left, bottom right. The right edge is 8 + 40 = 48
    // and the bottom 16 + 21 = 37, divided by the 256 x 128 texture.
    EXPECT_EQ(math::float2(8 / 256.f, 16 / 128.f), uv[0]);
    EXPECT_EQ(math::float2(48 / 256.f, 16 / 128.f), uv[1]);
    EXPECT_EQ(math::float2(8 / 256.f, 37 / 128.f), uv[2]);
    EXPECT_EQ(math::float2(48 / 256.f, 37 / 128.f), uv[3]);
    sprite->draw(&context, 0, 0, Anchor(Anchor::TOP, Anchor::LEFT));
    EXPECT_EQ(uv[3], context.draws[0].uv[3]);
}

TEST_F(SpriteTest, FieldsAreSixteenBits)
{
    // Each argument keeps its low 16 bits, read as signed: 65541 becomes 5, 65535 becomes -1 and
    // 70000 becomes 4464.
    const Sprite* big = sheet->createSprite("B", 40000, 32768, 65535, 65536 + 5, -1, 70000);
    EXPECT_EQ(40000 - 65536, big->getPositionInSheetX());
    EXPECT_EQ(-32768, big->getPositionInSheetY());
    EXPECT_EQ(-1, big->getWidth());
    EXPECT_EQ(5, big->getHeight());
    EXPECT_EQ(-1, big->getPivotX());
    EXPECT_EQ(70000 - 65536, big->getPivotY());
}

TEST_F(SpriteTest, CornerDrawMapsTheCornersByTheTransform)
{
    const math::float2 corners[4] = {{0, 0}, {10, 0}, {0, 5}, {10, 5}};
    math::float3x4 m(1.f);
    m.m[0][1] = 2.f;   // x' = x + 2y + 3
    m.m[0][3] = 3.f;
    m.m[1][3] = -1.f;  // y' = y - 1
    m.m[2][3] = 7.f;   // z, used only by the full transform
    const math::float4 colours[4];
    // The second Transform argument decides whether z takes part: with 0 it stays 0, with 1 it
    // becomes 7. Corner (10, 5) maps to x = 10 + 2 * 5 + 3 = 23 and y = 5 - 1 = 4 in both.
    sprite->draw(&context, game::Transform(m, 0), corners, nullptr);
    sprite->draw(&context, game::Transform(m, 1), corners, nullptr, colours);
    ASSERT_EQ(2u, context.draws.size());
    const Draw& flat = context.draws[0];
    EXPECT_TRUE(flat.corners);
    EXPECT_FALSE(flat.colours);
    EXPECT_EQ(math::float3(23, 4, 0), flat.positions[3]);
    EXPECT_EQ(math::float3(3, -1, 0), flat.positions[0]);
    EXPECT_EQ(sprite->getTextureCoordinates()[1], flat.uv[1]);
    const Draw& full = context.draws[1];
    EXPECT_TRUE(full.colours);
    EXPECT_EQ(math::float3(23, 4, 7), full.positions[3]);
}

TEST_F(SpriteTest, SheetMapReplacesAndRemovesByName)
{
    // Takes the name of the fixture's sprite, so lookups must now answer this one; the old pointer
    // is not used afterwards.
    Sprite* second = sheet->createSprite("S", 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(second, sheet->getSprite("S"));
    EXPECT_EQ(1, sheet->getSprite("S")->getWidth());
    sheet->removeSprite("S");
    // Removing a name the sheet does not hold must pass quietly.
    sheet->removeSprite("unknown");
    EXPECT_EQ(nullptr, sheet->getSprite("S"));
    EXPECT_EQ(128, sheet->getWidth());
    EXPECT_EQ(64, sheet->getHeight());
}

TEST(SpriteSheetTest, SheetWithoutImageDrawsNothing)
{
    SheetContext context;
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(nullptr);
    // Creating a sprite must work with no image to take a texture size from.
    Sprite* s = sheet->createSprite("S", 0, 0, 4, 4, 0, 0);
    s->draw(&context, 0, 0, Anchor(Anchor::TOP, Anchor::LEFT));
    EXPECT_TRUE(context.draws.empty());
    EXPECT_EQ(0, sheet->getWidth());
}
