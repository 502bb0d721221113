#pragma once

#include "game/Sprite.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

// A named sprite placed on a theme layer: a cloud, a prop. x and y are layer
// units before the physics simulation scale; speed moves x only.
struct ThemeSpriteData
{
    // Null when the resource manager had no sprite of that name; held so that
    // a released sheet leaves it drawing nothing.
    lang::Ptr<game::Sprite> sprite;
    float x = 0, y = 0;
    float speed = 0;
    float scaleX = 1, scaleY = 1;
    // Radians.
    float angle = 0;
    std::string name;
};

// One background or foreground layer of a theme: a horizontally repeated
// sprite strip scrolling at its own parallax factor, or (background only) a
// plain full-window colour. Sizes and pivots are read from the resource
// manager when the theme is set.
struct ThemeLayerData
{
    std::string name;
    std::string sprite;
    float spriteHeight = 0;
    float spriteWidth = 0;
    float pivotX = 0;
    float pivotY = 0;
    float parallax = 1;
    float layerScale = 1;
    bool tiled = true;
    bool water = false;
    bool plainColour = false;
    // The plain colour; its alpha byte is also the alpha of a sprite layer.
    unsigned char r = 255, g = 255, b = 255, a = 255;
    float speed = 0;
    float wobble = 0;
    float untiledX = 4;
    float offsetY = 0;
    std::vector<ThemeSpriteData> sprites;
};
