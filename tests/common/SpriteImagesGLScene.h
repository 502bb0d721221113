#pragma once

// The pixel check both OpenGL back ends run for sprites the host makes from
// bytes in memory: raw A8B8G8R8 pixels and a JPEG file, each drawn at its
// pivot and read back.

#include "GameLua.h"
#include "game/GameGLScene.h"
#include "game/LuaResources.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "img/ImageWriter.h"
#include "io/ByteArrayOutputStream.h"
#include "io/detail.h"

#include <cstring>
#include <memory>
#include <vector>

namespace spriteimagesgltest
{

using gametest::inside;

inline void drawSpritesFromMemory(gr::Context* context)
{
    gametest::GLContent content;
    io::detail::setAppdataPath(content.path());
    lang::Ptr<lua::LuaState> state = new lua::LuaState();
    lang::Ptr<game::LuaResources> res = new game::LuaResources(state.get(), context);
    std::unique_ptr<GameLua> host(new GameLua(nullptr, res, state.get(), context));
    const char* const script = "function calculatePlaytime() end";
    state->compile(script, int(std::strlen(script)), "test", host.get());
    game::Resources& resources = res->getResources();
    const game::Anchor atPivot(game::Anchor::VPIVOT, game::Anchor::HPIVOT);

    // 8 x 4 raw pixels, words 0xAABBGGRR: red on the left, blue on the right.
    std::vector<uint32_t> raw(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            raw[size_t(y * 8 + x)] = x < 4 ? 0xff0000ffu : 0xffff0000u;
    EXPECT_FALSE(host->spriteImages().hasSpriteImage("RAW", "rawSheet"));
    ASSERT_TRUE(host->spriteImages().createSpriteFromData(raw.data(), 8, 4, "RAW", "rawSheet", 0.5f, 0.5f));
    EXPECT_TRUE(host->spriteImages().hasSpriteImage("RAW", "rawSheet"));
    EXPECT_FALSE(host->spriteImages().hasSpriteImage("RAW", "otherSheet"));
    EXPECT_FALSE(host->spriteImages().hasSpriteImage("OTHER", "rawSheet"));
    game::Sprite* rawSprite = resources.getSprite("RAW");
    ASSERT_NE(rawSprite, nullptr);
    EXPECT_EQ(4, rawSprite->getPivotX());
    EXPECT_EQ(2, rawSprite->getPivotY());

    // A 16 x 16 JPEG, green on the left and blue on the right.
    std::vector<uint32_t> argb(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            argb[size_t(y * 16 + x)] = x < 8 ? 0xff00ff00u : 0xff0000ffu;
    io::ByteArrayOutputStream jpeg;
    img::ImageWriter::writeJPG(jpeg, argb.data(), 16, 16, gr::SurfaceFormat::A8R8G8B8, 100);
    ASSERT_TRUE(host->spriteImages().createSpriteImage(jpeg.data().data(), jpeg.size(), io::JPG, "JPEG", "jpegSheet", 0.25f, 1.0f));
    EXPECT_TRUE(host->spriteImages().hasSpriteImage("JPEG", "jpegSheet"));
    game::Sprite* jpegSprite = resources.getSprite("JPEG");
    ASSERT_NE(jpegSprite, nullptr);
    EXPECT_EQ(4, jpegSprite->getPivotX());
    EXPECT_EQ(16, jpegSprite->getPivotY());

    // RAW at (14, 12) covers (10, 10)-(18, 14); JPEG at (54, 40) covers
    // (50, 24)-(66, 40).
    context->clear(0xff000000u, true, false, false);
    rawSprite->draw(context, 14, 12, atPivot);
    jpegSprite->draw(context, 54, 40, atPivot);
    const std::vector<uint32_t> frame = gametest::captureFrame(context);
    ASSERT_EQ(size_t(context->width()) * size_t(context->height()), frame.size());
    int failures = 0;
    for (int y = 0; y < context->height(); ++y) {
        for (int x = 0; x < context->width(); ++x) {
            const uint32_t got = frame[size_t(y) * size_t(context->width()) + size_t(x)];
            uint32_t expected = 0xff000000u;
            int tolerance = 1;
            if (inside(x, y, 10, 10, 4, 4)) {
                expected = 0xffff0000u;
            } else if (inside(x, y, 14, 10, 4, 4)) {
                expected = 0xff0000ffu;
            } else if (inside(x, y, 50, 24, 16, 16)) {
                // Away from the edge between the colours, within what the
                // encoder may shift a colour.
                if (inside(x, y, 50, 24, 5, 16))
                    expected = 0xff00ff00u;
                else if (inside(x, y, 61, 24, 5, 16))
                    expected = 0xff0000ffu;
                else
                    continue;
                tolerance = 12;
            }
            if (!gametest::nearRGB(expected, got, tolerance) && failures++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected " << expected;
        }
    }

    host.reset();
    io::detail::setAppdataPath(".");
}

} // namespace spriteimagesgltest
