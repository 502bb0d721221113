#pragma once

// The pixel check both OpenGL back ends run for the scene drawing: a static
// object showing a world-anchored texture through its sprite's alpha, a
// moving object, the camera offset and a filled rectangle, read back.

#include "GameLua.h"
#include "game/GameGLScene.h"
#include "game/LuaResources.h"
#include "game/SpriteSheet.h"
#include "gr/Texture.h"
#include "io/detail.h"

#include <memory>
#include <string>
#include <vector>

namespace scenegltest
{

using gametest::inside;

// A width x height A8R8G8B8 image filled by colour(x, y).
inline gr::Image* makeImage(gr::Context* context, int width, int height,
                            const std::function<uint32_t(int, int)>& colour)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = colour(x, y);
    gr::Image* image = context->createImage(width, height, 0, gr::SurfaceFormat::A8R8G8B8, gr::Context::USAGE_STATIC);
    image->blt(0, 0, pixels.data(), width * 4, 0, width, height, gr::SurfaceFormat::A8R8G8B8);
    return image;
}

inline void drawScene(gr::Context* context)
{
    gametest::GLContent content;
    io::detail::setAppdataPath(content.path());
    lang::Ptr<lua::LuaState> state = new lua::LuaState();
    lang::Ptr<game::LuaResources> res = new game::LuaResources(state.get(), context);
    std::unique_ptr<GameLua> host(new GameLua(nullptr, res, state.get(), context));
    const auto run = [&](const std::string& code) {
        state->compile(code.data(), int(code.size()), "test", host.get());
    };
    run("function calculatePlaytime() end objects.world = {} objects.joints = {}");

    // The sheet: MASK (0, 0, 16, 16) opaque in its left 8 columns only, RED
    // (16, 0, 8, 8) opaque red.
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(makeImage(context, 32, 16, [](int x, int y) {
        if (x < 16)
            return x < 8 ? 0xFFFFFFFFu : 0x00FFFFFFu;
        return y < 8 && x < 24 ? 0xFFFF0000u : 0u;
    }));
    sheet->createSprite("MASK", 0, 0, 16, 16, 0, 0);
    sheet->createSprite("RED", 16, 0, 8, 8, 0, 0);
    res->getResources().addSpriteSheet("sheet", sheet.get());
    // The world's texture: green left of world x 32, blue from there.
    lang::Ptr<game::SpriteSheet> tex = new game::SpriteSheet(
        makeImage(context, 64, 64, [](int x, int) { return x < 32 ? 0xFF00FF00u : 0xFF0000FFu; }));
    res->getResources().addSpriteSheet("TEX", tex.get());

    // The wall at world (28, 16), the ball at world (60, 40); the camera 4
    // pixels to the right.
    run("createBox('wall', 'MASK', 1.4, 0.8, 1, 1, 0, 0.5, 0, true, false, 0) setTexture('wall', 'TEX')");
    // A plain static sprite partly under the wall: drawn first, so below it.
    run("createBox('under', 'RED', 1.2, 0.8, 0.4, 0.4, 0, 0.5, 0, true, false, 0)");
    run("createBox('ball', 'RED', 3, 2, 0.4, 0.4, 1, 0.5, 0, true, false, 0)");
    run("setTopLeft(4, 0) setWorldScale(1)");

    context->clear(0xff000000u, true, false, false);
    run("drawGameNative() drawRect(1, 1, 0, 1, 80, 2, 90, 12, false)");
    gametest::expectFrame(context, [](int x, int y, uint32_t& colour) {
        if (inside(x, y, 20, 16, 4, 8))
            colour = 0xffff0000u; // what of 'under' the wall leaves
        else if (inside(x, y, 24, 16, 4, 16))
            colour = 0xff00ff00u; // world x 28..31
        else if (inside(x, y, 28, 16, 4, 16))
            colour = 0xff0000ffu; // world x 32..35; the mask hides 36..43
        else if (inside(x, y, 56, 40, 8, 8))
            colour = 0xffff0000u;
        else if (inside(x, y, 80, 2, 10, 10))
            colour = 0xffffff00u;
        else
            return false;
        return true;
    });

    // A full-alpha line: the alpha byte is the colour's top bit.
    context->clear(0xff000000u, true, false, false);
    run("drawLine2D(10, 50, 60, 50, 4, 255, 0, 255, 255) drawRectLines(70, 30, 90, 60, 3, 0, 255, 255, 255)");
    const std::vector<uint32_t> frame = gametest::captureFrame(context);
    const auto at = [&](int x, int y) { return frame[size_t(y) * size_t(context->width()) + size_t(x)]; };
    EXPECT_TRUE(gametest::nearRGB(0xffff00ffu, at(35, 50), 1)) << std::hex << at(35, 50);
    EXPECT_TRUE(gametest::nearRGB(0xff000000u, at(35, 44), 1)) << std::hex << at(35, 44);
    EXPECT_TRUE(gametest::nearRGB(0xff00ffffu, at(80, 30), 1)) << std::hex << at(80, 30);
    EXPECT_TRUE(gametest::nearRGB(0xff00ffffu, at(70, 45), 1)) << std::hex << at(70, 45);
    EXPECT_TRUE(gametest::nearRGB(0xff000000u, at(80, 45), 1)) << std::hex << at(80, 45);

    host.reset();
    io::detail::setAppdataPath(".");
}

// An opaque colour layer leaves exactly the pixels of a full-window fill of
// its colour over what was drawn before it, and a translucent layer after it
// blends over it the same way.
inline void drawColourLayers(gr::Context* context)
{
    gametest::GLContent content;
    io::detail::setAppdataPath(content.path());
    lang::Ptr<lua::LuaState> state = new lua::LuaState();
    lang::Ptr<game::LuaResources> res = new game::LuaResources(state.get(), context);
    std::unique_ptr<GameLua> host(new GameLua(nullptr, res, state.get(), context));
    const auto run = [&](const std::string& code) {
        state->compile(code.data(), int(code.size()), "test", host.get());
    };
    run("function calculatePlaytime() end objects.world = {} objects.joints = {} "
        "blockTable = { themes = { t = { color = { r = 1, g = 2, b = 3 }, groundColor = { r = 0, g = 0, b = 0 }, "
        "bgLayers = { { rect = { r = 200, g = 30, b = 90 } }, { rect = { r = 0, g = 0, b = 255, a = 128 } } }, "
        "fgLayers = {} } } } setTheme('t')");

    const auto before = [context] {
        context->getRenderState2D() = gr::RenderState2D();
        context->clear(0xff000000u, true, false, false);
        context->fillRect2D(0xffffffffu, 10, 10, 40, 40);
    };
    before();
    run("drawBackgroundNative()");
    const std::vector<uint32_t> layers = gametest::captureFrame(context);

    before();
    context->fillRect2D(0xffc81e5au, 0, 0, context->width(), context->height());
    context->fillRect2D(0x800000ffu, 0, 0, context->width(), context->height());
    const std::vector<uint32_t> fills = gametest::captureFrame(context);

    ASSERT_EQ(fills.size(), layers.size());
    size_t differing = 0;
    for (size_t i = 0; i < fills.size(); ++i)
        differing += fills[i] != layers[i] ? 1 : 0;
    EXPECT_EQ(0u, differing) << std::hex << "first pixel: " << layers.front() << " filled " << fills.front();
    EXPECT_FALSE(gametest::nearRGB(0xffffffffu, layers[size_t(20) * size_t(context->width()) + 20], 8));

    host.reset();
    io::detail::setAppdataPath(".");
}

// A rubber band 60 x 10 pixels wide from a sprite inside a 48 x 40 opaque red
// sheet image (inside, so that filtering at its edges reads red, not a
// padding): "<red pixels in the band> <pixels lit outside> <texture width>x
// <texture height>".
inline std::string drawRubberband(gr::Context* context)
{
    gametest::GLContent content;
    io::detail::setAppdataPath(content.path());
    lang::Ptr<lua::LuaState> state = new lua::LuaState();
    lang::Ptr<game::LuaResources> res = new game::LuaResources(state.get(), context);
    std::unique_ptr<GameLua> host(new GameLua(nullptr, res, state.get(), context));
    const auto run = [&](const std::string& code) {
        state->compile(code.data(), int(code.size()), "test", host.get());
    };
    run("function calculatePlaytime() end objects.world = {} objects.joints = {}");
    gr::Image* image = makeImage(context, 48, 40, [](int, int) { return 0xFFFF0000u; });
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image);
    sheet->createSprite("BAND", 8, 8, 32, 24, 0, 0);
    res->getResources().addSpriteSheet("sheet", sheet.get());

    context->clear(0xff000000u, true, false, false);
    run("drawRubberband(10, 30, 70, 30, 10, 'BAND')");
    const std::vector<uint32_t> frame = gametest::captureFrame(context);
    int red = 0;
    int outside = 0;
    for (int y = 0; y < context->height(); ++y) {
        for (int x = 0; x < context->width(); ++x) {
            const uint32_t c = frame[size_t(y) * size_t(context->width()) + size_t(x)];
            if (!inside(x, y, 10, 25, 60, 10))
                outside += (c & 0xffffffu) != 0 ? 1 : 0;
            else if (gametest::nearRGB(c, 0xffff0000u, 1))
                ++red;
        }
    }
    const gr::Texture* texture = image->getTexture();
    const std::string result = std::to_string(red) + " " + std::to_string(outside) + " " +
        std::to_string(texture ? texture->width() : 0) + "x" + std::to_string(texture ? texture->height() : 0);
    host.reset();
    io::detail::setAppdataPath(".");
    return result;
}

} // namespace scenegltest
