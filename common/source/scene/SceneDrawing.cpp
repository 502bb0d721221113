/*
 * Carries out the scripts' drawing calls and draws the level through the context's shared 2D
 * render state. The camera setters only store values; drawGame later turns them into a translation
 * and scale, and for each object adds the rotation and pivot before the pass draws it. A draw that
 * changes the translation or scale must therefore put the camera back, because the next object
 * relies on it. Textured static objects take a detour through the masked batch, which initDrawing
 * has to create first. A screen capture is merely noted here, to be performed by whoever polls the
 * request.
 */
#include "scene/SceneDrawing.h"

#include "GameApp.h"
#include "HostNumbers.h"
#include "objects/GameObjects.h"
#include "particles/ParticlesBinding.h"
#include "scene/Camera.h"
#include "scene/Rotation.h"

#include "game/Resources.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gr/Context.h"
#include "gr/Image.h"
#include "gr/Texture.h"
#include "io/detail.h"
#include "lang/Exception.h"
#include "lang/log.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"
#include "physics/b2Body.h"
#include "physics/b2Settings.h"
#include "physics/b2World.h"

#include <climits>
#include <cmath>
#include <vector>

namespace
{

// Places a sprite so that its own pivot falls on the given point, matching the pivot that
// setObjectPose puts into the render state.
const game::Anchor PIVOT(game::Anchor::VPIVOT, game::Anchor::HPIVOT);

// (1/30 s)^2: one physics step's acceleration term.
const float STEP_SQUARED = 0.001111111f;

// A colour component truncated, unclamped, as the unsigned bits the colour
// is combined from; shifting these never overflows.
unsigned bits(float value)
{
    return unsigned(truncateToInt(value));
}

// Components should be 0..255, since nothing masks them: a green of 256 would become 0x10000 and
// set the lowest bit of red.
unsigned argb(float a, float r, float g, float b)
{
    return bits(a) << 24 | bits(r) << 16 | bits(g) << 8 | bits(b);
}

// Truncation leaves no gap between the passes' tests: 4.9 becomes 4 and belongs below, 5.0 is the
// first foreground value.
int zOrderOf(const GameObject& object)
{
    return truncateToInt(object.zOrder);
}

// An object without a body counts as massless, so drawGame treats it like a static one.
float massOf(const GameObject& object)
{
    return object.body ? object.body->GetMass() : 0.0f;
}

// "..", an empty name, or a name that is absolute on any platform.
bool unsafeFileName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return true;
    // A drive prefix such as "C:" is refused even on platforms where it would be an ordinary name.
    if (name.size() >= 2 && name[1] == ':')
        return true;
    // Splits at both kinds of slash and compares whole segments, so "a/../b" is refused while
    // "a..b" passes. After the last segment start becomes size + 1, which ends the loop.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// Keeps references to the camera, environment, objects and particles, so these must outlive it.
// The masked renderer stays null until initDrawing.
SceneDrawing::SceneDrawing(Camera& camera, framework::App* app, gr::Context* context, game::Resources* resources,
                           lua::LuaObject& env, GameObjects& objects, ParticlesBinding& particles)
    : m_camera(camera),
      m_app(app),
      m_context(context),
      m_resourceManager(resources),
      m_env(env),
      m_objects(objects),
      m_particles(particles)
{
}

// --- Camera ------------------------------------------------------------------

void SceneDrawing::setBGColor(float r, float g, float b)
{
    // The range is tested before the conversion because converting an out-of-range float to
    // unsigned is undefined. NaN fails both comparisons and needs its own test. So -5 gives 0,
    // 127.9 gives 127 and 300 gives 255.
    const auto component = [](float c) -> unsigned {
        if (std::isnan(c) || c < 0.0f)
            return 0;
        if (c > 255.0f)
            return 255;
        return unsigned(c);
    };
    m_camera.backgroundColour = component(r) << 16 | component(g) << 8 | component(b);
}

void SceneDrawing::setTopLeft(float x, float y)
{
    m_camera.topLeftX = x;
    m_camera.topLeftY = y;
}

void SceneDrawing::setWorldScale(float scale)
{
    m_camera.worldScale = scale;
    // Read again on every call, so a script's change to the minimum takes effect with the next
    // scale it sets; a value that is not a number counts as 1.
    m_camera.minWorldScale = m_env.isNumber("minWorldScale") ? m_env.getNumber("minWorldScale") : 1.0f;
    // The cast yields null for a null app or one of another type, and the zoom is then left alone.
    if (GameApp* app = dynamic_cast<GameApp*>(m_app))
        app->setZoom(scale);
}

void SceneDrawing::setEditing(bool editing)
{
    m_editing = editing;
}

// --- Render state, rectangles and lines --------------------------------------

int SceneDrawing::setRenderState(lua::LuaState* state)
{
    const int n = state->top();
    // Arguments count in groups, and a group that is missing or incomplete keeps its earlier
    // value, as nothing is reset here. Six arguments set translation, scale and angle but ignore
    // the lone pivot x.
    if (n < 2)
        return 0;
    gr::RenderState2D& rs = m_context->getRenderState2D();
    rs.tx = state->toNumber(1);
    rs.ty = state->toNumber(2);
    if (n >= 4) {
        rs.sx = state->toNumber(3);
        rs.sy = state->toNumber(4);
    }
    if (n >= 5) {
        setRotation(rs, state->toNumber(5));
    }
    if (n >= 7) {
        rs.px = state->toNumber(6);
        rs.py = state->toNumber(7);
    }
    if (n >= 8)
        rs.alpha = state->toNumber(8);
    return 0;
}

void SceneDrawing::setAlpha(float alpha)
{
    m_context->getRenderState2D().alpha = alpha;
}

void SceneDrawing::drawRect(float r, float g, float b, float a, float x1, float y1, float x2, float y2, bool keepState)
{
    // The reset outlasts this call: later draws also start from the default state, without the
    // camera.
    if (!keepState)
        m_context->getRenderState2D() = gr::RenderState2D();
    // Position and size are truncated separately, so the far edge may fall short of x2: from 0.6
    // to 10.4 the rectangle starts at 0 and is 9 wide, not 10.
    m_context->fillRect2D(argb(a * 255.0f, r * 255.0f, g * 255.0f, b * 255.0f), truncateToInt(x1), truncateToInt(y1),
                          truncateToInt(x2 - x1), truncateToInt(y2 - y1));
}

void SceneDrawing::drawTexturedRect(std::string sprite, float x1, float y1, float x2, float y2, bool flag)
{
    (void)flag;
    // Happens before the sprite is looked up, so the state is reset even when nothing is drawn.
    m_context->getRenderState2D() = gr::RenderState2D();
    game::Sprite* s = m_resourceManager ? m_resourceManager->getSprite(sprite) : nullptr;
    gr::Image* image = s && s->getSheet() ? s->getSheet()->getImage() : nullptr;
    if (!image)
        return;
    const gr::Texture* texture = image->getTexture();
    const float tw = float(texture ? texture->width() : image->width());
    const float th = float(texture ? texture->height() : image->height());
    // Passes the texture's size, which may be padded beyond the image, and an offset that follows
    // the camera: with the top left at x = 100 and the sprite at 40 in its sheet, the offset is
    // 60.
    m_context->texturizeRect2D(image,
                               math::float4(tw, th, m_camera.topLeftX - float(s->getPositionInSheetX()),
                                            m_camera.topLeftY - float(s->getPositionInSheetY())),
                               truncateToInt(x1), truncateToInt(y1), truncateToInt(x2 - x1), truncateToInt(y2 - y1));
}

void SceneDrawing::drawLine2D(float x1, float y1, float x2, float y2, float width, float r, float g, float b, float a)
{
    m_context->drawLine2D(argb(a, r, g, b), truncateToInt(x1), truncateToInt(y1), truncateToInt(x2), truncateToInt(y2), truncateToInt(width));
}

void SceneDrawing::drawRectLines(float x1, float y1, float x2, float y2, float width, float r, float g, float b, float a)
{
    drawLine2D(x1, y1, x2, y1, width, r, g, b, a);
    drawLine2D(x1, y1, x1, y2, width, r, g, b, a);
    drawLine2D(x1, y2, x2, y2, width, r, g, b, a);
    drawLine2D(x2, y1, x2, y2, width, r, g, b, a);
}

// --- Objects' drawing data ----------------------------------------------------

void SceneDrawing::setSprite(std::string name, std::string sprite)
{
    if (GameObject* object = m_objects.objectFor("setSprite", name)) {
        object->spriteName = sprite;
        // The reference is what drawing uses; while it is null, drawPass skips the object.
        object->spriteRef = m_resourceManager ? m_resourceManager->getSprite(sprite) : nullptr;
    }
}

void SceneDrawing::setRollingSound(std::string name, std::string sound)
{
    if (GameObject* object = m_objects.objectFor("setRollingSound", name))
        object->rollingSound = sound;
}

void SceneDrawing::setTexture(std::string name, std::string sheet)
{
    GameObject* object = m_objects.objectFor("setTexture", name);
    if (!object)
        return;
    // A sheet that is not loaded leaves the object with its plain sprite.
    game::SpriteSheet* s = m_resourceManager ? m_resourceManager->getSpriteSheet(sheet) : nullptr;
    // Of the draw methods here drawStatic alone looks at this image, so it shows on objects the
    // static pass takes. Null returns the object to its plain sprite.
    object->maskImage = s ? s->getImage() : nullptr;
}

// --- The scene ---------------------------------------------------------------

void SceneDrawing::setObjectPose(const GameObject& object)
{
    // Needs a sprite, which drawPass has checked. Translation and scale are left as applyCamera
    // set them.
    gr::RenderState2D& rs = m_context->getRenderState2D();
    setRotation(rs, object.angle);
    rs.px = float(object.spriteRef->getPivotX());
    rs.py = float(object.spriteRef->getPivotY());
}

void SceneDrawing::applyCamera()
{
    gr::RenderState2D& rs = m_context->getRenderState2D();
    // Translation comes before scale, so a world point appears at (world - topLeft) * scale: with
    // topLeftX = 100 and scale 0.5, world x 300 lands at window x 100.
    rs.tx = -m_camera.topLeftX;
    rs.ty = -m_camera.topLeftY;
    rs.sx = rs.sy = m_camera.worldScale;
}

void SceneDrawing::drawPass(const Pass& pass)
{
    for (const GameObject* object : m_objects.objectList()) {
        if (!object->spriteRef || !pass.takes(*object))
            continue;
        setObjectPose(*object);
        (this->*pass.draw)(*object);
    }
}

// Textured ones go to the masked batch; bullets are drawn with their pass.
void SceneDrawing::drawStatic(const GameObject& o)
{
    if (o.maskImage) {
        // Without the masked renderer a textured object is not drawn at all; there is no fallback
        // to its plain sprite.
        if (m_maskedImage)
            m_maskedImage->add(20.0f * o.x, 20.0f * o.y, o.maskImage.get(), o.spriteRef.get());
    } else if (o.colliderType != COLLIDER_VORP_BULLET) {
        // The factor 20 turns the object's position into the world pixels in which the camera's
        // top left is given.
        o.spriteRef->draw(m_context, 20.0f * o.x, 20.0f * o.y, PIVOT);
    }
}

void SceneDrawing::drawPlain(const GameObject& o)
{
    o.spriteRef->draw(m_context, 20.0f * o.x, 20.0f * o.y, PIVOT);
}

// An object's own draw scale, or its scale, about the camera.
void SceneDrawing::drawScaled(const GameObject& o)
{
    gr::RenderState2D& rs = m_context->getRenderState2D();
    const float left = m_camera.topLeftX;
    const float top = m_camera.topLeftY;
    const float scale = m_camera.worldScale;
    if (o.useDrawScale) {
        const float kx = o.drawScale[0];
        const float ky = o.drawScale[1];
        const float tx = rs.tx, ty = rs.ty, sx = rs.sx, sy = rs.sy;
        // The camera offset goes into the position instead of the translation, and dividing by the
        // factor cancels the larger scale. The sprite grows about its pivot while its place in the
        // window stays. Both factors must be nonzero.
        rs.sx = scale * kx;
        rs.sy = scale * ky;
        rs.tx = rs.ty = 0.0f;
        o.spriteRef->draw(m_context, (20.0f * o.x - left) / kx, (20.0f * o.y - top) / ky, PIVOT);
        rs.tx = tx;
        rs.ty = ty;
        rs.sx = sx;
        rs.sy = sy;
    } else if (o.scale != 1.0f) {
        const float s = o.scale;
        // Position and translation are both divided by s, so only the size changes. With x = 30,
        // left = 100, s = 2 and world scale 1 the sprite lands at (300 - 50) * 2 = 500, the same
        // as 600 - 100 unscaled.
        rs.tx = -left / s;
        rs.ty = -top / s;
        rs.sx = rs.sy = scale * s;
        o.spriteRef->draw(m_context, 20.0f * o.x / s, 20.0f * o.y / s, PIVOT);
        applyCamera();
    } else {
        drawPlain(o);
    }
}

// The Vorp at twice the scale; a spinner as two sprites either side of its
// spin.
void SceneDrawing::drawForeground(const GameObject& o)
{
    if (o.colliderType == COLLIDER_VORP) {
        gr::RenderState2D& rs = m_context->getRenderState2D();
        // The same cancelling as in drawScaled with a fixed factor of 2, which is why the position
        // is multiplied by 10 and not 20.
        rs.tx = -0.5f * m_camera.topLeftX;
        rs.ty = -0.5f * m_camera.topLeftY;
        rs.sx = rs.sy = 2.0f * m_camera.worldScale;
        o.spriteRef->draw(m_context, 10.0f * o.x, 10.0f * o.y, PIVOT);
        applyCamera();
        return;
    }
    applyCamera();
    if (o.colliderType == COLLIDER_SPINNER) {
        // The two copies sit 5 world pixels from the centre on opposite sides. The spin angle
        // moves them around it, while their own rotation still comes from the object's angle.
        const float c = 5.0f * std::cos(o.spinAngle);
        const float s = 5.0f * std::sin(o.spinAngle);
        o.spriteRef->draw(m_context, 20.0f * o.x - c, 20.0f * o.y - s, PIVOT);
        o.spriteRef->draw(m_context, 20.0f * o.x + c, 20.0f * o.y + s, PIVOT);
    } else {
        drawPlain(o);
    }
}

void SceneDrawing::drawGame()
{
    static const Pass STATIC = {[](const GameObject& o) { return massOf(o) == 0.0f && zOrderOf(o) <= 4; },
                                &SceneDrawing::drawStatic};
    // Bullets and drownables are left out because a later pass draws them with their own scale.
    static const Pass MOVING = {[](const GameObject& o) {
                                    return o.colliderType != COLLIDER_VORP_BULLET &&
                                           o.colliderType != COLLIDER_DROWNABLE && massOf(o) != 0.0f &&
                                           zOrderOf(o) <= 4;
                                },
                                &SceneDrawing::drawPlain};
    // Bullets and drownables of any mass.
    static const Pass BULLETS = {[](const GameObject& o) {
                                     return (o.colliderType == COLLIDER_VORP_BULLET ||
                                             o.colliderType == COLLIDER_DROWNABLE) &&
                                            zOrderOf(o) <= 4;
                                 },
                                 &SceneDrawing::drawScaled};
    // Any class and mass.
    static const Pass FOREGROUND = {[](const GameObject& o) { return zOrderOf(o) >= 5; },
                                    &SceneDrawing::drawForeground};

    // Must come before the passes, since drawPass sets only rotation and pivot for each object.
    applyCamera();
    drawPass(STATIC);
    // Rendered after the whole static pass, so masked objects cover the plain static ones whatever
    // their order in the list. An empty batch also spares the flush.
    if (m_maskedImage && m_maskedImage->vertexCount() > 0) {
        // What the batcher holds lies below the masked objects.
        m_context->flush();
        m_maskedImage->render();
    }
    drawPass(MOVING);
    // The last object's rotation is still in the render state and would otherwise turn the
    // trajectories.
    resetRotation(m_context->getRenderState2D());
    if (m_resourceManager)
        m_trajectories.draw(*m_resourceManager);
    drawPass(BULLETS);
    drawPass(FOREGROUND);
    m_particles.drawParticles();
}

// --- Sling scope and rubber band ----------------------------------------------

void SceneDrawing::drawSlingScope(float vx, float vy, float force)
{
    const lua::LuaTable launch = m_env.getTable("rubberBandPos");
    const float rx = launch.getNumber("x");
    const float ry = launch.getNumber("y");
    const float phase = m_env.getNumber("g_sling_scope_animation");
    const float toWorld = m_env.getNumber("physicsToWorld");
    const float g = m_objects.world()->GetGravity().y;

    // Box2D moves a body at most b2_maxTranslation per step, so at 30 steps a second this is the
    // fastest real flight. Scaling both components keeps the direction: with a limit of 60, (60,
    // 80) becomes (36, 48).
    const float maxSpeed = 30.0f * b2_maxTranslation;
    const float speed = std::sqrt(vx * vx + vy * vy);
    if (speed > maxSpeed) {
        vx *= maxSpeed / speed;
        vy *= maxSpeed / speed;
    }

    // Extra vertical movement per step squared from a steady force on the current Vorp; it stays 0
    // for a negligible force or when no body is found.
    float e = 0.0f;
    if (std::fabs(force) > 0.01f && m_env.isString("currentVorpName")) {
        const GameObject* vorp = m_objects.findObject(m_env.getString("currentVorpName"));
        if (vorp && vorp->body)
            e = force * STEP_SQUARED / vorp->body->GetMass();
    }
    const float dx = vx / 30.0f;
    const float dy = vy / 30.0f;
    const float gy = g * STEP_SQUARED;

    gr::RenderState2D& rs = m_context->getRenderState2D();
    const float tx = rs.tx, ty = rs.ty, sx = rs.sx, sy = rs.sy;
    const auto xAt = [&](float k) { return rx + k * dx; };
    const auto yAt = [&](float k) {
        // Velocity is updated before position, so step i adds i times the acceleration term, and k
        // steps add (k * k + k) / 2 of them: 6 after three steps, where the continuous formula
        // would give 4.5.
        const float t = (k * k + k) / 2.0f;
        return ry + k * dy + t * gy + t * e;
    };
    // Dots lie 0.2 s apart over 3 s of flight. The phase shifts the first one within a single gap,
    // so the row seems to flow and repeats each time the phase grows by 1; a phase of 0.5 starts
    // at 0.1 s.
    for (float t = float(std::fmod(double(phase * 0.2f), double(0.2f))); t < 3.0f; t += 0.2f) {
        // Time in steps, split into a whole step and a fraction; the position is interpolated
        // between the two neighbouring steps.
        const float a = t / (1.0f / 30.0f);
        const float n = std::floor(a);
        const float f = a - n;
        // Falls from 1 towards 0 and is a divisor below; the loop's limit of t < 3 keeps it above
        // zero.
        const float s = 1.0f - t / 3.0f;
        // Shrinks the dot without moving it, as drawScaled does, but starting from the translation
        // and scale found on entry, so the camera must already be applied.
        rs.tx = tx / s;
        rs.ty = ty / s;
        rs.sx = sx * s;
        rs.sy = sy * s;
        const float x = xAt(n) + (xAt(n + 1.0f) - xAt(n)) * f;
        const float y = yAt(n) + (yAt(n + 1.0f) - yAt(n)) * f;
        if (m_resourceManager)
            m_resourceManager->drawSprite("PARTICLE_SLINGDOT", x * toWorld / s, y * toWorld / s, PIVOT);
    }
    rs.tx = tx;
    rs.ty = ty;
    rs.sx = sx;
    rs.sy = sy;
}

void SceneDrawing::drawRubberband(float x1, float y1, float x2, float y2, float width, std::string sprite)
{
    game::SpriteSheet* sheet = m_resourceManager ? m_resourceManager->findSpriteSheet(sprite) : nullptr;
    game::Sprite* s = sheet ? sheet->getSprite(sprite) : nullptr;
    gr::Image* image = sheet ? sheet->getImage() : nullptr;
    if (!s || !image || image->width() <= 0 || image->height() <= 0)
        return;
    float W = 1.0f;
    float H = 1.0f;
    // Divides by the texture's size rather than the image's, because padding would otherwise shift
    // the sprite's coordinates.
    MaskedImage::textureSize(image, W, H);
    const float uL = float(s->getPositionInSheetX()) / W;
    const float uR = float(s->getPositionInSheetX() + s->getWidth()) / W;
    const float vT = float(s->getPositionInSheetY()) / H;
    const float vB = float(s->getPositionInSheetY() + s->getHeight()) / H;

    const float ddx = x2 - x1, ddy = y2 - y1;
    const float length = std::sqrt(ddx * ddx + ddy * ddy);
    const float alpha = std::atan2(ddy, ddx);
    // 4.712389 is three quarters of a turn, so this is half the width at right angles to the band.
    // From (0, 0) to (100, 0) with width 10 it is (0, -5), and the corners are (0, -5), (100, -5),
    // (0, 5) and (100, 5).
    const float ox = width / 2.0f * std::cos(alpha + 4.712389f);
    const float oy = width / 2.0f * std::sin(alpha + 4.712389f);
    const math::float3 c0(x1 + ox, y1 + oy, 0.001f);
    const math::float3 c1(c0.x + length * std::cos(alpha), c0.y + length * std::sin(alpha), 0.001f);
    const math::float3 c2(x1 - ox, y1 - oy, 0.001f);
    const math::float3 c3(c1.x - 2.0f * ox, c1.y - 2.0f * oy, 0.001f);
    const math::float3 corners[4] = {c0, c1, c2, c3};
    // The sprite's height runs along the band and its width across it.
    const math::float2 uv[4] = {math::float2(uL, vT), math::float2(uL, vB), math::float2(uR, vT),
                                math::float2(uR, vB)};
    image->draw(m_context, corners, uv, nullptr, nullptr);
}

// --- Capture -------------------------------------------------------------------

void SceneDrawing::captureScreen(std::string name)
{
    std::string path;
    if (!unsafeFileName(name)) {
        try {
            path = io::detail::pathUnderRoot(io::detail::appdataPath(), name);
        } catch (const lang::Exception&) {
            path.clear();
        }
    }
    // An unsafe name and a path that could not be built both end here. An earlier accepted request
    // stays in force.
    if (path.empty()) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
                       "Refused to capture the screen to %s: not a file name in the application-data folder",
                       name.c_str());
        return;
    }
    // A second request before the capture replaces the first.
    m_captureRequested = true;
    m_captureFileName = path;
}

void SceneDrawing::clearCaptureRequest()
{
    // The request stands until this is called, so it has to follow the capture.
    m_captureRequested = false;
    m_captureFileName.clear();
}

void SceneDrawing::initDrawing()
{
    if (m_context) {
        // A renderer whose effect cannot be made still runs; masked objects
        // are then not drawn.
        try {
            // A renderer kind without an effect does not throw: the object then exists, and its
            // batch is filled and emptied without drawing.
            m_maskedImage = new MaskedImage(m_context);
        } catch (const lang::Exception& e) {
            lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                           "Masked images are not drawn: %s", e.what());
        }
    }
}
