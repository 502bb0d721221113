/*
 * Builds composites from two sprites of a recording sheet, directly or from hand-made files, and
 * checks their bounds, the placement of their parts and the reading of composite sets. The fixture
 * puts the same two sprites into a provider and into one ready composite; file tests look the
 * parts up in the provider by name, drawing tests use the composite. Positions are compared as the
 * points where the pivots landed, which holds for turned parts too.
 */
#include "GameTestSupport.h"

#include "game/CompoSpriteSet.h"
#include "game/SpriteProvider.h"
#include "game/SpriteSheet.h"
#include "io/ByteArrayInputStream.h"

#include <cmath>
#include <map>

using game::Anchor;
using game::CompoSprite;
using game::CompoSpriteSet;
using game::Sprite;
using game::SpriteSheet;
using gametest::Bytes;
using gametest::messageOf;
using gametest::RecordingImage;
using gametest::SheetContext;

namespace
{

// Answers null for a name it does not hold, which is how a missing sprite is brought about; the
// lookup uses find so that a miss adds no entry. It does not own the sprites.
class Provider : public game::SpriteProvider
{
public:
    std::map<std::string, Sprite*> sprites;
    Sprite* getSprite(const std::string& name) override
    {
        const auto it = sprites.find(name);
        return it == sprites.end() ? nullptr : it->second;
    }
};

// S1 is 40 x 20 with pivot (20, 10) at (0, 0); S2 is 10 x 10 with pivot (0, 0)
// at (30, -15).
class CompoSpriteTest : public ::testing::Test
{
protected:
    // The order of these members matters: the sheet's image takes the address of context.draws,
    // and s1 and s2 are created from the sheet, so each has to be declared after what it uses.
    SheetContext context;
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(new RecordingImage(&context.draws, 64, 64, 64, 64));
    Sprite* s1 = sheet->createSprite("S1", 0, 0, 40, 20, 20, 10);
    Sprite* s2 = sheet->createSprite("S2", 40, 0, 10, 10, 0, 0);
    Provider provider;
    lang::Ptr<CompoSprite> compo = new CompoSprite();

    void SetUp() override
    {
        provider.sprites["S1"] = s1;
        provider.sprites["S2"] = s2;
        compo->addSprite("S1", 0, 0, s1);
        compo->addSprite("S2", 30, -15, s2);
    }

    // Where each part's pivot landed.
    std::vector<math::float2> pivots() const
    {
        std::vector<math::float2> out;
        for (const gametest::Draw& d : context.draws) {
            // A recorded draw is matched to its sprite by width alone, which works because S1 is
            // 40 wide and S2 is 10. The recorded position is the top-left corner, so adding the
            // pivot gives the pivot's place.
            const Sprite* s = d.width == 40 ? s1 : s2;
            out.push_back(math::float2(d.x + float(s->getPivotX()), d.y + float(s->getPivotY())));
        }
        return out;
    }

    lang::Ptr<CompoSpriteSet> read(const Bytes& file)
    {
        // The stream ends with this call, so the set has to take what it needs from it while it is
        // constructed.
        io::ByteArrayInputStream stream(file.data(), file.size());
        return new CompoSpriteSet(stream, &provider);
    }
};

Bytes part(const std::string& name, int x, int y) { return Bytes().utf(name).i16(x).i16(y); }

} // namespace

TEST_F(CompoSpriteTest, BoundsAndOrigin)
{
    // S1 covers -20..20 by -10..10 and S2 covers 30..40 by -15..-5. Together that is -20..40 by
    // -15..10, or 60 x 25, and the pivot is the distance from the top-left corner to the origin:
    // (20, 15).
    EXPECT_EQ(60, compo->getWidth());
    EXPECT_EQ(25, compo->getHeight());
    EXPECT_EQ(20, compo->getPivotX());
    EXPECT_EQ(15, compo->getPivotY());
    // With S1 gone the box begins at x = 30, right of the origin, so the pivot's x becomes -30.
    compo->removeSprite(0);
    EXPECT_EQ(10, compo->getWidth());
    EXPECT_EQ(-30, compo->getPivotX());
    EXPECT_EQ(15, compo->getPivotY());
    // Indexes outside the list are ignored and the remaining part stays.
    compo->removeSprite(5);
    compo->removeSprite(-1);
    EXPECT_EQ(1, compo->getSpriteCount());
    compo->removeSprite(0);
    EXPECT_EQ(0, compo->getWidth());
    EXPECT_EQ(0, compo->getHeight());
}

TEST_F(CompoSpriteTest, AnchorsPlaceTheOrigin)
{
    struct Case
    {
        Anchor anchor;
        float originX;
        float originY;
    };
    // The anchors work on the 60 x 25 box with pivot (20, 15). BOTTOM and RIGHT put the origin at
    // (100 - 60 + 20, 100 - 25 + 15) = (60, 90); VCENTER halves 25 to 12, which gives 100 - 12 +
    // 15 = 103.
    const Case cases[] = {
        {Anchor(Anchor::TOP, Anchor::LEFT), 120, 115},
        {Anchor(Anchor::BOTTOM, Anchor::RIGHT), 60, 90},
        {Anchor(Anchor::VCENTER, Anchor::HCENTER), 90, 103},
        {Anchor(Anchor::VPIVOT, Anchor::HPIVOT), 100, 100},
        {Anchor(Anchor::BASELINE, Anchor::HPIVOT), 100, 100},
    };
    for (const Case& c : cases) {
        context.draws.clear();
        compo->draw(&context, 100, 100, c.anchor);
        const std::vector<math::float2> p = pivots();
        ASSERT_EQ(2u, p.size());
        EXPECT_EQ(math::float2(c.originX, c.originY), p[0]) << c.anchor.vertical << "/" << c.anchor.horizontal;
        EXPECT_EQ(math::float2(c.originX + 30, c.originY - 15), p[1]) << c.anchor.vertical << "/"
                                                                       << c.anchor.horizontal;
    }
}

TEST_F(CompoSpriteTest, BoundsTruncateButDrawingDoesNot)
{
    lang::Ptr<CompoSprite> c = new CompoSprite();
    // The bounds cut toward zero, 2.7 to 2 and -2.7 to -2, so the pivot is (-2, 2); rounding down
    // would have made its y 3. The draw below keeps the fractions.
    c->addSprite("S2", 2.7f, -2.7f, s2);
    EXPECT_EQ(-2, c->getPivotX());
    EXPECT_EQ(2, c->getPivotY());
    c->draw(&context, 0, 0, Anchor(Anchor::VPIVOT, Anchor::HPIVOT));
    ASSERT_EQ(1u, context.draws.size());
    EXPECT_FLOAT_EQ(2.7f, context.draws[0].x);
    EXPECT_FLOAT_EQ(-2.7f, context.draws[0].y);
}

TEST_F(CompoSpriteTest, RotatedStateTurnsPartsAboutTheOrigin)
{
    gr::RenderState2D& state = context.getRenderState2D();
    // Angle and matrix describe the same quarter turn and are set together by hand. S2's offset
    // (30, -15) becomes (0 * 30 + -1 * -15, 1 * 30 + 0 * -15) = (15, 30), hence (115, 130) below.
    state.angle = float(M_PI / 2);
    state.m00 = 0, state.m01 = 1, state.m10 = -1, state.m11 = 0;
    // An arbitrary pivot that the draw has to put back: parts are drawn with their own pivots, and
    // the last two checks find 3 and 4 again.
    state.px = 3, state.py = 4;
    compo->draw(&context, 100, 100, Anchor(Anchor::VPIVOT, Anchor::HPIVOT));
    const std::vector<math::float2> p = pivots();
    ASSERT_EQ(2u, p.size());
    EXPECT_EQ(math::float2(100, 100), p[0]);
    EXPECT_EQ(math::float2(115, 130), p[1]);
    // Each part turned about its own pivot.
    EXPECT_EQ(20.f, context.draws[0].pivotX);
    EXPECT_EQ(10.f, context.draws[0].pivotY);
    EXPECT_EQ(0.f, context.draws[1].pivotX);
    EXPECT_EQ(3.f, state.px);
    EXPECT_EQ(4.f, state.py);
}

TEST_F(CompoSpriteTest, ReadsVersionOneAndTwo)
{
    const Bytes v1 = Bytes().i16(1).i16(1).utf("C").i16(2).raw(part("S1", 0, 0)).raw(part("S2", 30, -15));
    // Version 2 has a second counted list after the parts. X and Y are unknown to the provider and
    // the load still succeeds, so these entries are read past without a lookup and do not count as
    // parts.
    const Bytes v2 = Bytes().i16(2).i16(1).utf("C").i16(2).raw(part("S1", 0, 0)).raw(part("S2", 30, -15))
                         .i16(2).raw(part("X", 1, 2)).raw(part("Y", 3, 4));
    for (const Bytes& body : {v1, v2}) {
        lang::Ptr<CompoSpriteSet> set = read(Bytes::container(Bytes().chunk("COMP", body)));
        const CompoSprite* c = set->getCompoSprite("C");
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(1u, set->getCompoSprites().size());
        EXPECT_EQ(2, c->getSpriteCount());
        EXPECT_EQ(60, c->getWidth());
        EXPECT_EQ(25, c->getHeight());
        EXPECT_EQ(s2, c->getSpriteEntry(1).sprite);
        EXPECT_EQ("S2", c->getSpriteEntry(1).name);
        EXPECT_EQ(-15.f, c->getSpriteEntry(1).y);
    }
}

TEST_F(CompoSpriteTest, OtherVersionsAndTagsArePassedOver)
{
    const Bytes v3 = Bytes().i16(3).i16(1).utf("OLD").i16(0);
    // B announces -1 parts, which reads as none, and B still exists as an empty composite.
    const Bytes v1 = Bytes().i16(1).i16(2).utf("A").i16(1).raw(part("S1", 0, 0)).utf("B").i16(-1);
    lang::Ptr<CompoSpriteSet> set =
        read(Bytes::container(Bytes().chunk("COMP", v3).chunk("SPRT", Bytes().i16(1)).chunk("COMP", v1)));
    EXPECT_EQ(nullptr, set->getCompoSprite("OLD"));
    ASSERT_NE(nullptr, set->getCompoSprite("A"));
    ASSERT_NE(nullptr, set->getCompoSprite("B"));
    EXPECT_EQ(0, set->getCompoSprite("B")->getSpriteCount());
}

TEST_F(CompoSpriteTest, MissingSpriteAbortsTheWholeSet)
{
    // A could be loaded, but the throw for GONE leaves the constructor, so the caller gets no set
    // at all.
    const Bytes body = Bytes().i16(1).i16(2).utf("A").i16(1).raw(part("S1", 0, 0)).utf("B").i16(1)
                           .raw(part("GONE", 0, 0));
    EXPECT_EQ("Sprite \"GONE\" not loaded while loading ByteArrayInputStream",
        messageOf([&] { read(Bytes::container(Bytes().chunk("COMP", body))); }));
}

TEST_F(CompoSpriteTest, MalformedFilesThrow)
{
    struct Case
    {
        const char* what;
        Bytes file;
        std::string message;
    };
    // The stream read here has no name of its own.
    const std::string malformed = "Malformed ZQ4T file: ByteArrayInputStream";
    const std::string truncated = "Unexpected end of file in ByteArrayInputStream.";
    // Unlike a font, a composite set has no headerless form: the first file has four bytes, enough
    // to read the magic, and is refused because they do not match. Counts larger than the data are
    // not refused up front; reading goes on until the bytes run out.
    const Case cases[] = {
        {"no magic", Bytes().i16(1).i16(0), malformed},
        {"size one too many", Bytes().tag("ZQ4T").i32(1), malformed},
        {"composite count beyond the data", Bytes::container(Bytes().chunk("COMP", Bytes().i16(1).i16(9000))),
            truncated},
        {"part count beyond the data",
            Bytes::container(Bytes().chunk("COMP", Bytes().i16(1).i16(1).utf("A").i16(500).raw(part("S1", 0, 0)))),
            truncated},
        {"cut inside a part",
            Bytes::container(Bytes().chunk("COMP", Bytes().i16(1).i16(1).utf("A").i16(1).utf("S1").i16(0))),
            truncated},
        {"a partial chunk header", Bytes::container(Bytes().i16(0)), truncated},
        {"extra count beyond the data",
            Bytes::container(Bytes().chunk("COMP", Bytes().i16(2).i16(1).utf("A").i16(0).i16(100))), truncated},
        {"negative length of an unknown chunk", Bytes::container(Bytes().tag("XXXX").i32(-2)), malformed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, messageOf([&] { read(c.file); })) << c.what;
}
