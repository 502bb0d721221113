/*
 * Collects sprite quads and draws them together with one effect that is given two textures, a
 * world-anchored image and the sprites' sheet. Adding a sprite turns its corners into device
 * coordinates at once, so the render state at that moment fixes its place, and appends six
 * vertices to three vectors that must stay equal in length. Rendering uploads the vectors, draws
 * them and empties them. The two images are held as plain pointers in between, so they have to
 * live until the batch is rendered.
 */
#include "scene/MaskedImage.h"

#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gr/Context.h"
#include "gr/ContextObject.h"
#include "gr/Image.h"
#include "gr/Primitive.h"
#include "gr/Shader.h"
#include "gr/Texture.h"
#include "gr/VertexFormat.h"
#include "io/PathName.h"

namespace
{

const char* effectName(gr::Context::PlatformType platform)
{
    switch (platform) {
    case gr::Context::PLATFORM_GLES1:
    case gr::Context::PLATFORM_GL1:
        return "sprite-straightalpha";
    case gr::Context::PLATFORM_GLES2:
    case gr::Context::PLATFORM_GL:
    case gr::Context::PLATFORM_DX11:
        return "2d-sprite-alpha-masked";
    default:
        return nullptr;
    }
}

} // namespace

void MaskedImage::textureSize(const gr::Image* image, float& width, float& height)
{
    const gr::Texture* texture = image->getTexture();
    width = float(texture ? texture->width() : image->width());
    height = float(texture ? texture->height() : image->height());
    // Callers divide by these sizes, so an empty texture yields 1 rather than a division by zero.
    if (width <= 0.0f)
        width = 1.0f;
    if (height <= 0.0f)
        height = 1.0f;
}

MaskedImage::MaskedImage(gr::Context* context)
    : m_context(context), m_image(nullptr), m_sheetImage(nullptr)
{
    if (const char* name = effectName(context->platform()))
        m_shader = context->createShader(io::PathName(context->shaderPath(), name).path, 0);
}

MaskedImage::~MaskedImage() {}

void MaskedImage::add(float x, float y, gr::Image* image, game::Sprite* sprite)
{
    // The sheet's image is read again in render without a test, so a sprite lacking one must not
    // enter the batch.
    if (!image || !sprite || !sprite->getSheet() || !sprite->getSheet()->getImage())
        return;
    const gr::RenderState2D& rs = m_context->getRenderState2D();
    const float W = float(m_context->width());
    const float H = float(m_context->height());
    const float w = float(sprite->getWidth());
    const float h = float(sprite->getHeight());
    // With the render state's pivot equal to the sprite's, the two cancel and the sprite's pivot
    // lands at x + tx.
    const float ox = x - float(sprite->getPivotX()) + rs.px + rs.tx;
    const float oy = y - float(sprite->getPivotY()) + rs.py + rs.ty;

    const float cu[4] = {0.0f, w, 0.0f, w};
    const float cv[4] = {0.0f, 0.0f, h, h};
    math::float2 offset[4];
    math::float4 device[4];
    int left = 0, above = 0, right = 0, below = 0;
    for (int i = 0; i < 4; ++i) {
        const float u = cu[i] - rs.px;
        const float v = cv[i] - rs.py;
        // The corner is rotated about the render state's pivot; scale comes later, after the
        // translation, so tx and ty are in unscaled pixels.
        offset[i] = math::float2(rs.m00 * u + rs.m10 * v, rs.m01 * u + rs.m11 * v);
        // Maps window pixels to -1..1 with y pointing up: at W = 800 and sx = 1, pixel 0 gives -1,
        // 400 gives 0 and 800 gives 1.
        device[i] = math::float4((ox + offset[i].x) * 2.0f * rs.sx / W - 1.0f,
                                 (oy + offset[i].y) * (-2.0f * rs.sy / H) + 1.0f, 0.001f, 1.0f);
        left += device[i].x < -1.0f;
        above += device[i].y < -1.0f;
        right += device[i].x >= 1.0f;
        below += device[i].y >= 1.0f;
    }
    // Dropped when all four corners lie beyond the same edge; a large sprite that spans the window
    // with every corner outside is kept.
    if (left == 4 || above == 4 || right == 4 || below == 4)
        return;

    m_image = image;
    m_sheetImage = sprite->getSheet()->getImage();

    float iw, ih, sw, sh;
    textureSize(image, iw, ih);
    textureSize(m_sheetImage, sw, sh);
    math::float4 imageUV[4];
    // The camera translation is left out, so the image stays fixed to the world while the view
    // scrolls. A corner at world x 300 on a 256 wide texture gets u = 1.17. This holds when the
    // render state's pivot is the sprite's.
    for (int i = 0; i < 4; ++i)
        imageUV[i] = math::float4((x + offset[i].x) / iw, (y + offset[i].y) / ih, 0.0f, 0.0f);
    const float uL = float(sprite->getPositionInSheetX()) / sw;
    const float uR = (float(sprite->getPositionInSheetX()) + w) / sw;
    const float vT = float(sprite->getPositionInSheetY()) / sh;
    const float vB = (float(sprite->getPositionInSheetY()) + h) / sh;
    const math::float4 spriteUV[4] = {math::float4(uL, vT, 0.0f, 0.0f), math::float4(uR, vT, 0.0f, 0.0f),
                                      math::float4(uL, vB, 0.0f, 0.0f), math::float4(uR, vB, 0.0f, 0.0f)};

    // Corners run top left, top right, bottom left, bottom right; the two triangles share the edge
    // from 1 to 2.
    static const int ORDER[6] = {0, 1, 2, 2, 1, 3};
    for (int corner : ORDER) {
        m_positions.push_back(device[corner]);
        m_imageUV.push_back(imageUV[corner]);
        m_spriteUV.push_back(spriteUV[corner]);
    }
}

void MaskedImage::render()
{
    if (m_positions.empty())
        return;
    if (m_shader) {
        const int count = int(m_positions.size());
        const int passes = m_shader->begin();
        gr::VertexFormat format;
        format.addPosition(gr::VertexFormat::V3_32);
        format.addTextureCoordinate(gr::VertexFormat::V2_32);
        format.addTextureCoordinate(gr::VertexFormat::V2_32);
        gr::Primitive* primitive =
            m_context->getDynamicPrimitive(gr::Primitive::PRIM_TRIANGLELIST, format, count, 0);
        if (primitive) {
            {
                // The inner scope ends the lock before the primitive is rendered.
                gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
                primitive->setVertexPositions(0, m_positions.data(), count);
                primitive->setVertexTextureCoordinates(0, 0, m_imageUV.data(), count);
                primitive->setVertexTextureCoordinates(0, 1, m_spriteUV.data(), count);
                primitive->setVertexRangeBegin(0);
                primitive->setVertexRangeEnd(count);
            }
            m_context->setOrthographicProjection();
            m_shader->setTexture("BASEMAP", m_image->getTexture());
            m_shader->setTexture("BASEMAP1", m_sheetImage->getTexture());
            // Alpha is read here and not in add, so one value applies to the whole batch.
            m_shader->setFloat("ALPHA_FACTOR", m_context->getRenderState2D().alpha);
            m_shader->setMatrix("PROJTM", m_context->projectionTransform());
            primitive->setShader(m_shader.get());
            // The positions are already in device space, so world and view must not move them
            // again.
            m_shader->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.0f));
            m_shader->setMatrix(gr::Shader::VIEWTM, math::float4x4(1.0f));
            for (int i = 0; i < passes; ++i) {
                m_shader->beginPass(i);
                primitive->render();
                m_shader->endPass();
            }
        }
        m_shader->end();
    }
    // The vectors keep their capacity for the next frame.
    m_positions.clear();
    m_imageUV.clear();
    m_spriteUV.clear();
    m_image = nullptr;
    m_sheetImage = nullptr;
}
