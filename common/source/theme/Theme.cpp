/*
 * Builds a level's layers from script tables and draws them as scrolling strips under the camera.
 * setTheme must run first, as it fills the layer lists that the sprite methods, the drawing and
 * scrollTheme work on. For each sprite layer, the drawing sets the shared render state, has the
 * strip laid out from a start position just left of the window, then draws the theme sprites
 * placed on that layer. The render state carries over from one draw to the next, so each step sets
 * again what an earlier one may have changed.
 */
#include "theme/Theme.h"
#include "scene/Camera.h"
#include "scene/Rotation.h"

#include "game/Resources.h"
#include "game/Sprite.h"
#include "gr/Context.h"
#include "lang/log.h"
#include "lua/LuaException.h"
#include "lua/LuaObject.h"
#include "lua/LuaTable.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// More tiles than this in one strip only come from a scale or width near 0;
// no window is that wide.
const float MAX_TILES = 100000.0f;

const game::Anchor PIVOT(game::Anchor::VPIVOT, game::Anchor::HPIVOT);

// Clamped to 0..255, else truncated, as the frame clear colour is packed.
unsigned colourByte(float v)
{
    // Written as a negated test so that NaN also gives 0; converting NaN or a negative float to
    // unsigned would be undefined.
    if (!(v > 0.0f))
        return 0;
    if (v > 255.0f)
        return 255;
    return unsigned(v);
}

// Gives 0xRRGGBB with a zero top byte, for example 255, 128, 0 becomes 0xFF8000. Callers that fill
// with it add the alpha themselves.
unsigned packColour(const float rgb[3])
{
    return colourByte(rgb[0]) << 16 | colourByte(rgb[1]) << 8 | colourByte(rgb[2]);
}

// The number truncated to an integer, its low byte.
unsigned char lowByte(float v)
{
    // Unlike colourByte this wraps instead of saturating: 300 gives 44 and -1 gives 255. The clamp
    // to the 32-bit range below keeps the integer conversion defined for huge values.
    if (!std::isfinite(v))
        return 0;
    const double t = std::trunc(std::max(-2147483648.0, std::min(double(v), 2147483647.0)));
    return (unsigned char)(unsigned(int64_t(t)) & 0xFFu);
}

// Limits the value before the cast, since a double outside the range of int has no defined
// conversion.
int toPixel(double v) { return int(std::max(-1e9, std::min(v, 1e9))); }

void readRGB(const lua::LuaTable& table, float rgb[3])
{
    rgb[0] = table.getNumber("r");
    rgb[1] = table.getNumber("g");
    rgb[2] = table.getNumber("b");
}

// Whether a colour clear touches exactly the pixels of a fill of the whole
// window under the default 2D state.
bool coversWindow(gr::Context& context)
{
    const gr::Rect& v = context.viewport();
    return context.orientation() == gr::Context::ORIENTATION_0 && v.left == 0 && v.top == 0 &&
           v.right == context.width() && v.bottom == context.height();
}

float numberAt(const lua::LuaTable& table, int index, float fallback)
{
    return table.isNumber(index) ? table.getNumber(index) : fallback;
}

float numberAt(const lua::LuaTable& table, const char* key, float fallback)
{
    return table.isNumber(key) ? table.getNumber(key) : fallback;
}

std::string stringAt(const lua::LuaTable& table, int index)
{
    return table.isString(index) ? table.getString(index) : std::string();
}

// Leaves name, sprite and speed alone, so modifyThemeSprite can move a drifting sprite without
// stopping it.
void place(ThemeSpriteData& s, float x, float y, float scaleX, float scaleY, float angle)
{
    s.x = x;
    s.y = y;
    s.scaleX = scaleX;
    s.scaleY = scaleY;
    s.angle = angle;
}

} // namespace

// The camera, environment and both tables are kept as references and must outlive the theme. Until
// setTheme runs there are no layers and both colours are black.
Theme::Theme(Camera& camera, gr::Context* context, game::Resources* resources, lua::LuaObject& env,
             lua::LuaTable& blockTable, const lua::LuaTable& objects, TableLoader loadTable)
    : m_camera(camera),
      m_context(context),
      m_resourceManager(resources),
      m_env(env),
      m_blockTable(blockTable),
      m_objects(objects),
      m_loadTable(std::move(loadTable)),
      m_themeColour{0, 0, 0},
      m_groundColour{0, 0, 0}
{
}

void Theme::setTheme(std::string name)
{
    // The loader has to leave its table in the environment, because blockTable is read from there
    // next, whether or not it was just loaded.
    if (!m_env.isTable("blockTable"))
        m_loadTable(m_env.getString("scriptPath") + "/blocks.lua", "blockTable");
    m_blockTable = m_env.getTable("blockTable");
    const lua::LuaTable theme = m_blockTable.getTable("themes").getTable(name);
    const lua::LuaTable colour = theme.getTable("color");
    const lua::LuaTable ground = theme.getTable("groundColor");
    const lua::LuaTable bg = theme.getTable("bgLayers");
    const lua::LuaTable fg = theme.getTable("fgLayers");
    readRGB(colour, m_themeColour);
    readRGB(ground, m_groundColour);

    // The old layers are dropped only after the theme's tables and colours have been read, so an
    // exception from those reads leaves the layer lists as they were.
    m_bgLayers.clear();
    m_fgLayers.clear();
    // Sizes and pivots are measured once here and reused by each draw. The sprite name must
    // already be set on the layer.
    const auto sizes = [this](ThemeLayerData& layer) {
        if (!m_resourceManager)
            return;
        layer.spriteWidth = float(m_resourceManager->getSpriteWidth(layer.sprite));
        layer.spriteHeight = float(m_resourceManager->getSpriteHeight(layer.sprite));
        layer.pivotX = float(m_resourceManager->getSpritePivotX(layer.sprite));
        layer.pivotY = float(m_resourceManager->getSpritePivotY(layer.sprite));
    };
    // Stops at the first index that holds no table, so a gap at 3 also drops entry 4. The order of
    // the list is both the drawing order and the layer numbering.
    for (int i = 1; bg.isTable(i); ++i) {
        const lua::LuaTable entry = bg.getTable(i);
        ThemeLayerData layer;
        if (entry.isTable("rect")) {
            const lua::LuaTable rect = entry.getTable("rect");
            layer.plainColour = true;
            // A missing channel counts as 255, so an empty rect table is opaque white.
            layer.r = rect.isNumber("r") ? lowByte(rect.getNumber("r")) : 255;
            layer.g = rect.isNumber("g") ? lowByte(rect.getNumber("g")) : 255;
            layer.b = rect.isNumber("b") ? lowByte(rect.getNumber("b")) : 255;
            layer.a = rect.isNumber("a") ? lowByte(rect.getNumber("a")) : 255;
        } else {
            layer.name = stringAt(entry, 1);
            layer.sprite = stringAt(entry, 2);
            layer.parallax = numberAt(entry, 3, 1.0f);
            layer.layerScale = numberAt(entry, 4, 1.0f);
            layer.tiled = entry.isBoolean(5) ? entry.getBoolean(5) : true;
            layer.untiledX = numberAt(entry, 6, 4.0f);
            layer.speed = numberAt(entry, "v", 0.0f);
            layer.wobble = numberAt(entry, "scaleWobbleY", 0.0f);
            sizes(layer);
        }
        m_bgLayers.push_back(std::move(layer));
    }
    // Entries 5 and 6 are not read here: foreground layers are drawn as tiled strips, with no
    // untiled position.
    for (int i = 1; fg.isTable(i); ++i) {
        const lua::LuaTable entry = fg.getTable(i);
        ThemeLayerData layer;
        layer.name = stringAt(entry, 1);
        layer.sprite = stringAt(entry, 2);
        layer.parallax = numberAt(entry, 3, 1.0f);
        layer.layerScale = numberAt(entry, 4, 1.0f);
        layer.water = entry.isBoolean("water") ? entry.getBoolean("water") : false;
        layer.speed = numberAt(entry, "v", 0.0f);
        layer.wobble = numberAt(entry, "scaleWobbleY", 0.0f);
        sizes(layer);
        m_fgLayers.push_back(std::move(layer));
    }
}

// Background layers first, then foreground layers, numbered by the truncated
// number; null outside both (a number between -1 and 0 truncates to 0).
ThemeLayerData* Theme::findThemeLayer(float number, bool* background)
{
    // NaN and infinities are turned away before the casts to size_t. With 3 background layers, 4.7
    // truncates to 4 and selects foreground layer 1. The background flag is written only when a
    // layer is found.
    if (!std::isfinite(number))
        return nullptr;
    const double t = std::trunc(double(number));
    const double count = double(m_bgLayers.size());
    if (t < 0.0)
        return nullptr;
    if (t < count) {
        *background = true;
        return &m_bgLayers[size_t(t)];
    }
    if (t - count < double(m_fgLayers.size())) {
        *background = false;
        return &m_fgLayers[size_t(t - count)];
    }
    return nullptr;
}

std::vector<ThemeSpriteData>& Theme::themeSprites(float number)
{
    bool background = false;
    ThemeLayerData* layer = findThemeLayer(number, &background);
    if (!layer)
        throw lua::LuaException(lang::Format("No theme layer {0}", std::to_string(number)));
    // The reference points into the layer lists, so it must not be kept across setTheme, which
    // clears them.
    return layer->sprites;
}

void Theme::createThemeSprite(std::string name, std::string sprite, float x, float y, float speed, float scaleX,
    float scaleY, float angle, float layer)
{
    // The layer is resolved first, so a bad number throws before anything is added. Names are not
    // checked for duplicates.
    std::vector<ThemeSpriteData>* sprites = &themeSprites(layer);
    ThemeSpriteData data;
    data.sprite = m_resourceManager ? m_resourceManager->getSprite(sprite) : nullptr;
    data.speed = speed;
    data.name = name;
    place(data, x, y, scaleX, scaleY, angle);
    sprites->push_back(std::move(data));
}

void Theme::removeThemeSprite(std::string name, float layer)
{
    std::vector<ThemeSpriteData>* sprites = &themeSprites(layer);
    // Removes only the first sprite of that name; later duplicates stay, in their order. An
    // unknown name does nothing.
    const auto found = std::find_if(sprites->begin(), sprites->end(),
        [&name](const ThemeSpriteData& s) { return s.name == name; });
    if (found != sprites->end())
        sprites->erase(found);
}

void Theme::modifyThemeSprite(std::string name, float x, float y, float scaleX, float scaleY, float angle,
    float layer)
{
    std::vector<ThemeSpriteData>* sprites = &themeSprites(layer);
    // Changes the first match only and ignores an unknown name, as removeThemeSprite does.
    for (ThemeSpriteData& s : *sprites) {
        if (s.name == name) {
            place(s, x, y, scaleX, scaleY, angle);
            return;
        }
    }
}

void Theme::setThemeRectColour(int index, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    // The sign is tested before the cast, as a negative index would become a huge size_t. On a
    // layer with a sprite, drawBackgroundNative uses only the alpha set here, as the strip's
    // opacity.
    if (index < 0 || size_t(index) >= m_bgLayers.size())
        throw lua::LuaException(lang::Format("No background theme layer {0}", index));
    ThemeLayerData& layer = m_bgLayers[size_t(index)];
    layer.r = r;
    layer.g = g;
    layer.b = b;
    layer.a = a;
}

void Theme::setThemeForegroundOffsetY(int index, float y)
{
    if (index < 0 || size_t(index) >= m_fgLayers.size())
        throw lua::LuaException(lang::Format("No foreground theme layer {0}", index));
    // Read by drawForegroundNative alone; drawLayer and the ground line do not take it into
    // account.
    m_fgLayers[size_t(index)].offsetY = y;
}

// The layer's sprite at first, first + step ... while left of the window's
// right end in layer units. The render state's scale and translation are
// set by the caller.
void Theme::drawTiles(const ThemeLayerData& layer, float first, float step)
{
    // The window's width is divided by both scales to get layer units, and pivotX is added because
    // a sprite reaches left of its position by its pivot. For a width of 800, layerScale 0.5,
    // worldScale 2 and pivotX 10 the end is 810; from -100 in steps of 100, ten tiles are drawn,
    // the last at 800.
    const float k = layer.layerScale;
    const float end = float(m_context->width()) / (k * m_camera.worldScale) + layer.pivotX;
    // A width or scale of 0 would never reach the end (or divide by 0).
    if (!(step > 0.0f) || k == 0.0f || !std::isfinite(end) || !std::isfinite(first) ||
        (end - first) / step > MAX_TILES || !m_resourceManager)
        return;
    // Each position is computed from the index rather than by adding step repeatedly, so rounding
    // errors do not build up along the strip.
    for (int j = 0; first + float(j) * step < end; ++j)
        m_resourceManager->drawSprite(layer.sprite, first + float(j) * step, 0.0f, PIVOT);
}

void Theme::drawThemeSprites(const ThemeLayerData& layer, float translationX)
{
    gr::RenderState2D& rs = m_context->getRenderState2D();
    for (const ThemeSpriteData& s : layer.sprites) {
        // No sprite, or a scale of 0: nothing to see, and nothing to divide by.
        if (!s.sprite || s.scaleX == 0.0f || s.scaleY == 0.0f)
            continue;
        // The sprite's own scale goes into the render state, so position and translation are
        // divided by it to cancel out. With x 3, physicsScale 20 and scaleX 2 the sprite is drawn
        // at 30, which the scale brings back to 60, that is 3 * 20: scaling resizes a sprite
        // without moving it.
        rs.sx = m_camera.worldScale * s.scaleX;
        rs.sy = m_camera.worldScale * s.scaleY;
        rs.tx = translationX / s.scaleX;
        rs.ty = -m_camera.topLeftY / s.scaleY;
        rs.px = float(s.sprite->getPivotX());
        rs.py = float(s.sprite->getPivotY());
        setRotation(rs, s.angle);
        s.sprite->draw(m_context, s.x * m_camera.physicsScale / s.scaleX, s.y * m_camera.physicsScale / s.scaleY, PIVOT);
    }
}

namespace
{

// The start of a scrolling strip in layer units: its drift over the level
// time, parallax and the accelerometer's tilt.
float scrollStart(const ThemeLayerData& layer, float topLeftX, float time, float tilt)
{
    // The result lies between -2 and 0 sprite widths for positive sizes and scales, so the strip
    // starts left of the window. With w 100, k 2, p 0.5, speed 30, time 20, topLeftX 100 and no
    // tilt: the drift 600 wraps at 400 to 200, (200 + 100) * 0.5 is 150, and the start is -(200 +
    // 150) / 2 = -175. The tilt term fades out as parallax nears 1.
    const float w = layer.spriteWidth;
    const float k = layer.layerScale;
    const float p = layer.parallax;
    const float d = layer.speed != 0.0f ? std::fmod(layer.speed * time, w * k / p) : 0.0f;
    const double r = std::fmod((double(d) + double(topLeftX)) * double(p) + double(tilt) * 500.0 * (1.0 - double(p)),
        double(w * k));
    return float(-(double(w * k) + r) / double(k));
}

} // namespace

void Theme::drawBackgroundNative()
{
    // Set before the context is checked, so the camera gets the clear colour even when nothing can
    // be drawn.
    m_camera.backgroundColour = packColour(m_themeColour);
    if (!m_context)
        return;
    gr::RenderState2D& rs = m_context->getRenderState2D();
    rs.tx = -m_camera.topLeftX;
    rs.ty = -m_camera.topLeftY;
    // An opaque plain colour covers the window: what comes before it is hidden.
    size_t first = 0;
    // Searches from the topmost layer down, so drawing starts at the last opaque plain colour. The
    // test before the decrement lets the unsigned index end at 0.
    for (size_t i = m_bgLayers.size(); i-- > 0;)
        if (m_bgLayers[i].plainColour && m_bgLayers[i].a == 255) {
            first = i;
            break;
        }
    for (size_t i = first; i < m_bgLayers.size(); ++i) {
        const ThemeLayerData& layer = m_bgLayers[i];
        // Theme sprites of the layer before may have left their rotation in the state.
        resetRotation(rs);
        if (layer.plainColour) {
            if (layer.a == 0)
                continue;
            // The fill is given in window pixels, so the camera's scale and translation must be
            // gone. Sprite layers that follow set their own again.
            rs = gr::RenderState2D();
            const unsigned colour =
                unsigned(layer.a) << 24 | unsigned(layer.r) << 16 | unsigned(layer.g) << 8 | layer.b;
            if (layer.a == 255 && coversWindow(*m_context)) {
                // The same pixels as a full-window fill, for a fraction of its cost.
                m_context->flush();
                m_context->clear(colour, true, false, false);
            } else {
                m_context->fillRect2D(colour, 0, 0, m_context->width(), m_context->height());
            }
            continue;
        }
        const float k = layer.layerScale;
        const float p = layer.parallax;
        rs.sx = rs.sy = m_camera.worldScale * k;
        // Stretches only the height over time: with layerScale 1 and wobble 0.1 the factor swings
        // between 0.9 and 1.1 times worldScale.
        if (layer.wobble != 0.0f)
            rs.sy = (layer.wobble * std::sin(m_camera.levelTime) + k) * m_camera.worldScale;
        if (layer.a != 255)
            rs.alpha = float(layer.a) / 255.0f;
        rs.ty = -m_camera.topLeftY / k;
        if (layer.tiled) {
            const float x = scrollStart(layer, m_camera.topLeftX, m_camera.levelTime, m_camera.tilt);
            // The start is split into a whole position and a fraction kept in the translation:
            // -175.25 becomes -175 and -0.25. Tiles keep whole coordinates while the strip still
            // scrolls smoothly.
            const float xi = std::trunc(x);
            rs.tx = x - xi;
            drawTiles(layer, xi, layer.spriteWidth);
        } else {
            // An untiled sprite does not wrap: with untiledX 4, topLeftX 100, parallax 0.5,
            // layerScale 2 and no tilt it stands at 4 - 50 / 2 = -21.
            const float x = layer.untiledX - (m_camera.topLeftX * p + m_camera.tilt * 500.0f * (1.0f - p)) / k;
            const float xi = std::trunc(x);
            rs.tx = x - xi;
            if (std::isfinite(x) && m_resourceManager)
                m_resourceManager->drawSprite(layer.sprite, xi, 0.0f, PIVOT);
        }
        // Background sprites move at their layer's parallax; the foreground passes the full camera
        // offset instead. They also inherit the layer's alpha, which is why it is put back only
        // afterwards.
        drawThemeSprites(layer, -m_camera.topLeftX * p);
        if (layer.a != 255)
            rs.alpha = 1.0f;
    }
}

void Theme::drawLayer(float index)
{
    bool background = false;
    const ThemeLayerData* layer = findThemeLayer(index, &background);
    // A number outside both lists is ignored here, whereas the theme-sprite methods throw for it.
    if (!m_context || !layer)
        return;
    if (background) {
        m_camera.backgroundColour = packColour(m_themeColour);
    } else {
        // The fill resets the whole render state, so it has to come before drawStraightLayer sets
        // the scale.
        fillGround(0xFF000000u | packColour(m_groundColour));
    }
    drawStraightLayer(*layer, background);
}

// A layer of drawLayer: no drift, tilt, wobble, alpha or water; background
// layers scroll with the camera, foreground layers at their parallax.
void Theme::drawStraightLayer(const ThemeLayerData& layer, bool background)
{
    gr::RenderState2D& rs = m_context->getRenderState2D();
    resetRotation(rs);
    const float w = layer.spriteWidth;
    const float k = layer.layerScale;
    rs.sx = rs.sy = m_camera.worldScale * k;
    rs.ty = -m_camera.topLeftY / k;
    if (background) {
        // The start is floored to a whole unit and no fraction is kept. For a width of 100,
        // layerScale 1 and topLeftX 250.5 the remainder is 50.5 and the strip starts at -151.
        const double r = std::fmod(double(m_camera.topLeftX), double(w * k));
        rs.tx = 0.0f;
        drawTiles(layer, float(std::floor(-(double(w * k) + r) / double(k))), w);
    } else {
        // The same numbers at parallax 1 give -150.5 here, split into -150 and a translation of
        // -0.5.
        const double r = std::fmod(double(m_camera.topLeftX) * double(layer.parallax), double(w * k));
        const float x = float(-(double(w * k) + r) / double(k));
        const float xi = std::trunc(x);
        rs.tx = x - xi;
        drawTiles(layer, xi, std::trunc(w));
    }
    drawThemeSprites(layer, -m_camera.topLeftX);
}

float Theme::groundLine() const
{
    // Without foreground layers the ground begins at world height 0, seen from the camera.
    if (m_fgLayers.empty())
        return -m_camera.topLeftY;
    const ThemeLayerData& first = m_fgLayers.front();
    // The lower edge of the first foreground sprite: height 120, pivotY 20, layerScale 2 and
    // topLeftY -50 give 100 * 2 + 50 = 250.
    return std::trunc(first.spriteHeight - first.pivotY) * first.layerScale - m_camera.topLeftY;
}

void Theme::fillGround(unsigned colour)
{
    // Rounded down so that no gap opens above the fill, with one extra pixel in the height to make
    // up for it. A ground line of 250 at worldScale 0.5 starts at 125, and a window 480 high gets
    // 356 rows. A ground line below the window gives a negative height and no fill.
    const double y0 = std::floor(double(m_camera.worldScale * groundLine()));
    m_context->getRenderState2D() = gr::RenderState2D();
    const int top = toPixel(y0);
    const int height = toPixel(double(m_context->height()) + 1.0 - y0);
    if (height > 0)
        m_context->fillRect2D(colour, 0, top, m_context->width(), height);
}

void Theme::drawForegroundNative()
{
    if (!m_context)
        return;
    fillGround(0xFF000000u | packColour(m_groundColour));
    // Water layers need this number; it is read once and shared by all of them.
    const bool hasWaterLevel = !m_objects.isEmpty() && m_objects.isNumber("waterLevel");
    const float waterLevel = hasWaterLevel ? m_objects.getNumber("waterLevel") : 0.0f;
    bool water = false;
    gr::RenderState2D& rs = m_context->getRenderState2D();
    for (const ThemeLayerData& layer : m_fgLayers) {
        resetRotation(rs);
        const float k = layer.layerScale;
        rs.sx = rs.sy = m_camera.worldScale * k;
        rs.ty = (layer.offsetY - m_camera.topLeftY) / k;
        if (layer.water) {
            // Skips the theme sprites of the layer as well, and leaves the water flag unset so
            // that this layer does not cause the final fill.
            if (!hasWaterLevel) {
                lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
                    "Layer marked as water but no objects.waterLevel defined - drawSprite() skipped\n");
                continue;
            }
            rs.sy = (layer.wobble * std::sin(m_camera.levelTime) + k) * m_camera.worldScale;
            // The level is in simulation units: 5 at physicsScale 20 and layerScale 2 shifts the
            // strip by 50 layer units, and a higher level moves it up.
            rs.ty -= m_camera.physicsScale * waterLevel / k;
            water = true;
        }
        const float x = scrollStart(layer, m_camera.topLeftX, m_camera.levelTime, m_camera.tilt);
        const float xi = std::trunc(x);
        rs.tx = x - xi;
        drawTiles(layer, xi, std::trunc(layer.spriteWidth));
        drawThemeSprites(layer, -m_camera.topLeftX);
    }
    // Comes after the loop so that it lies over all the foreground layers, and also because it
    // resets the render state they rely on.
    if (water)
        fillGround(0xFC6EA0ACu);
}

void Theme::scrollTheme(float dt)
{
    const float windowWidth = m_context ? float(m_context->width()) : 0.0f;
    for (ThemeLayerData& layer : m_bgLayers) {
        // Uses the smallest world scale, hence the widest view, so that the wrap happens out of
        // sight at any zoom down to it. A window of 800, minWorldScale 0.5 and untiledX 4 give
        // 1604.
        const float right = layer.untiledX + windowWidth / m_camera.minWorldScale;
        for (ThemeSpriteData& s : layer.sprites) {
            if (s.speed == 0.0f)
                continue;
            const float spriteWidth = s.sprite ? float(s.sprite->getWidth()) : 0.0f;
            const float pivot = s.sprite ? float(s.sprite->getPivotX()) : 0.0f;
            // The left edge is taken before the move, so the wrap below is decided by where the
            // sprite stood when the step began.
            const float left = s.x * m_camera.physicsScale - pivot * s.scaleX;
            s.x += s.speed * dt;
            // Leaves room for the sprite itself plus a tenth: untiledX 4, a layer 200 wide at
            // scale 1 and a sprite 50 wide give 4 - 100 - 55 = -151.
            const float leftLimit =
                layer.untiledX - 0.5f * layer.layerScale * layer.spriteWidth - 1.1f * spriteWidth * s.scaleX;
            // Without a simulation scale there is no layer position to wrap to.
            if (m_camera.physicsScale == 0.0f)
                continue;
            // The direction is part of the test, so a sprite set down at one limit is not sent
            // straight back. Adding the pivot undoes the subtraction above: with right 1604, pivot
            // 25, scaleX 1 and physicsScale 20, x becomes 81.45 and the left edge lies exactly on
            // 1604.
            if (left < leftLimit && s.speed < 0.0f)
                s.x = (right + pivot * s.scaleX) / m_camera.physicsScale;
            else if (left > right && s.speed > 0.0f)
                s.x = (leftLimit + pivot * s.scaleX) / m_camera.physicsScale;
        }
    }
}
