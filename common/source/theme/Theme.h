#pragma once

#include "theme/ThemeLayer.h"

#include <functional>
#include <string>
#include <vector>

struct Camera;

namespace game
{
class Resources;
}
namespace gr
{
class Context;
}
namespace lua
{
class LuaObject;
class LuaTable;
}

// The theme of a level: the background and foreground layer lists built from
// blockTable.themes[name], the theme and ground colours, the sprites placed
// on the layers, and their drawing under the camera. Reads the scripts'
// environment (blockTable, scriptPath), their "objects" table (waterLevel)
// and the accelerometer's tilt; writes the frame's clear colour into the
// camera values.
class Theme
{
public:
    // Reads the bundle table at path into the environment entry name.
    typedef std::function<void(const std::string& path, const std::string& name)> TableLoader;

    // context and resources may be null (nothing is drawn or sized). blockTable
    // is the host's copy of the scripts' blockTable, refreshed by setTheme.
    Theme(Camera& camera, gr::Context* context, game::Resources* resources, lua::LuaObject& env,
          lua::LuaTable& blockTable, const lua::LuaTable& objects, TableLoader loadTable);

    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;

    // Native "setTheme": rebuilds both layer lists from blockTable.themes[name]
    // (blocks.lua is loaded first when blockTable is not a table); the theme
    // sprites of the previous theme go.
    void setTheme(std::string name);
    // Natives drawing the background layers, one layer, and the ground fill
    // with the foreground layers and the water fill.
    void drawBackgroundNative();
    void drawLayer(float index);
    void drawForegroundNative();
    // Theme-sprite natives. A layer number below the count of background
    // layers selects that background layer, any other the foreground layer
    // number - count; a number outside both lists raises a Lua error.
    void createThemeSprite(std::string name, std::string sprite, float x, float y, float speed, float scaleX,
        float scaleY, float angle, float layer);
    void removeThemeSprite(std::string name, float layer);
    void modifyThemeSprite(std::string name, float x, float y, float scaleX, float scaleY, float angle, float layer);
    void setThemeRectColour(int index, unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    void setThemeForegroundOffsetY(int index, float y);
    // The frame's scroll step while physics runs: background theme sprites
    // drift by their speed and wrap around.
    void scrollTheme(float dt);
    const std::vector<ThemeLayerData>& backgroundLayers() const { return m_bgLayers; }
    const std::vector<ThemeLayerData>& foregroundLayers() const { return m_fgLayers; }

private:
    // The layer a script's number names, from the number truncated; null
    // outside both lists.
    ThemeLayerData* findThemeLayer(float number, bool* background);
    // The sprites of the layer, or "No theme layer {0}".
    std::vector<ThemeSpriteData>& themeSprites(float number);
    void drawThemeSprites(const ThemeLayerData& layer, float translationX);
    void drawTiles(const ThemeLayerData& layer, float first, float step);
    void fillGround(unsigned colour);
    float groundLine() const;
    void drawStraightLayer(const ThemeLayerData& layer, bool background);

    Camera& m_camera;
    gr::Context* m_context;
    game::Resources* m_resourceManager;
    lua::LuaObject& m_env;
    lua::LuaTable& m_blockTable;
    const lua::LuaTable& m_objects;
    TableLoader m_loadTable;

    std::vector<ThemeLayerData> m_bgLayers;
    std::vector<ThemeLayerData> m_fgLayers;
    float m_themeColour[3];
    float m_groundColour[3];
};
