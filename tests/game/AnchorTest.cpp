/*
 * Parses anchor keywords and moves a rectangle by its anchor, comparing the results with tables of
 * expected values. A keyword changes one component and leaves the other as it was, so the cases
 * start from a known pair, and a refused word must leave the pair untouched as well. The rectangle
 * has unequal sides and pivot coordinates, so that a mixed-up axis gives a different corner.
 */
#include "GameTestSupport.h"

#include "game/Anchor.h"

using game::Anchor;
using gametest::messageOf;

TEST(AnchorTest, KeywordsSetTheirComponentOnly)
{
    struct Case
    {
        const char* keyword;
        int vertical;
        int horizontal;
    };
    // Each applied to {BOTTOM, RIGHT}.
    const Case cases[] = {
        {"TOP", Anchor::TOP, Anchor::RIGHT},
        {"VCENTER", Anchor::VCENTER, Anchor::RIGHT},
        {"BOTTOM", Anchor::BOTTOM, Anchor::RIGHT},
        {"BASELINE", Anchor::BASELINE, Anchor::RIGHT},
        {"VPIVOT", Anchor::VPIVOT, Anchor::RIGHT},
        {"LEFT", Anchor::BOTTOM, Anchor::LEFT},
        {"HCENTER", Anchor::BOTTOM, Anchor::HCENTER},
        {"RIGHT", Anchor::BOTTOM, Anchor::RIGHT},
        {"HPIVOT", Anchor::BOTTOM, Anchor::HPIVOT},
        {"", Anchor::BOTTOM, Anchor::RIGHT},
        {nullptr, Anchor::BOTTOM, Anchor::RIGHT},
    };
    for (const Case& c : cases) {
        Anchor a(Anchor::BOTTOM, Anchor::RIGHT);
        a.fromString(c.keyword);
        EXPECT_EQ(Anchor(c.vertical, c.horizontal), a) << (c.keyword ? c.keyword : "null");
    }
}

TEST(AnchorTest, UnknownKeywordsThrow)
{
    // Matching is exact: other letter case, a trailing blank and a CENTER without its axis letter
    // are refused.
    for (const char* word : {"vcenter", "Top", "CENTER", "TOP "}) {
        Anchor a(Anchor::TOP, Anchor::LEFT);
        EXPECT_EQ(std::string("Invalid anchor: ") + word, messageOf([&] { a.fromString(word); }));
        EXPECT_EQ(Anchor(Anchor::TOP, Anchor::LEFT), a);
    }
}

TEST(AnchorTest, OffsetRectMovesAsASpriteIsPlaced)
{
    // A 40 x 21 rectangle with pivot (10, 20), at (100, 100).
    struct Case
    {
        Anchor anchor;
        int left;
        int top;
    };
    // The odd height fixes the rounding: VCENTER gives 100 - 21 / 2 = 90 in integer division.
    // BASELINE and VPIVOT both give 100 - 20 = 80, and the pair (7, -1) leaves the rectangle in
    // place, as TOP and LEFT do.
    const Case cases[] = {
        {Anchor(Anchor::TOP, Anchor::LEFT), 100, 100},
        {Anchor(Anchor::VCENTER, Anchor::HCENTER), 80, 90},
        {Anchor(Anchor::BOTTOM, Anchor::RIGHT), 60, 79},
        {Anchor(Anchor::BASELINE, Anchor::HPIVOT), 90, 80},
        {Anchor(Anchor::VPIVOT, Anchor::HPIVOT), 90, 80},
        {Anchor(7, -1), 100, 100},
    };
    for (const Case& c : cases) {
        const gr::Rect r = c.anchor.offsetRect(gr::Rect(100, 100, 140, 121), 10, 20);
        EXPECT_EQ(gr::Rect(c.left, c.top, c.left + 40, c.top + 21), r) << c.anchor.vertical << c.anchor.horizontal;
    }
}
