/*
 * Gathers 2D shapes as plain vertex lists and draws each run of compatible shapes in one go.
 * render compares a shape with the key taken from the first queued one, flushes on a mismatch and
 * lets add expand the corners into parallel queues. flush hands these to draw and empties them
 * through a guard object, with m_flushing off meanwhile because draw calls context and shader
 * functions that flush themselves. The effects are a separate cache, filled on demand, which needs
 * setEffectNames before getEffect.
 */
#include "gr/RenderBatcher.h"

#include "gr/Context.h"
#include "gr/Image.h"
#include "gr/Primitive.h"
#include "gr/Shader.h"
#include "gr/Texture.h"
#include "gr/VertexFormat.h"
#include "io/PathName.h"

namespace gr
{

static_assert(sizeof(math::float2) == 8 && sizeof(math::float3) == 12 && sizeof(math::float4) == 16,
    "the queues are handed to primitives as packed V2_32, V3_32 and V4_32 elements");

RenderBatcher::RenderBatcher(Context* context)
    : m_batchType(TYPE_SPRITES),
      m_context(context),
      m_batchImage(nullptr),
      m_batchShader(nullptr),
      m_flushing(true)
{
}

RenderBatcher::~RenderBatcher()
{
    // Shapes still queued are dropped undrawn.
    clearBatch();
}

bool RenderBatcher::breaksBatch(Type type, Shader* shader, Image* image, const RenderState2D& state,
    bool colors) const
{
    if (image != m_batchImage || shader != m_batchShader || type != m_batchType)
        return true;
    if (state.clipRect != m_batchState.clipRect)
        return true;
    // A NaN on either side compares as equal.
    if (state.alpha < m_batchState.alpha || state.alpha > m_batchState.alpha)
        return true;
    // True on a mismatch either way: colours given while the queue has none (true == true), or
    // none given while it has some (false == false). This relies on a batch that is not empty,
    // which both callers check first.
    return colors == m_colors.empty();
}

bool RenderBatcher::isBatchable(Type type, Shader* shader, Image* image, const RenderState2D& state,
    const math::float4* colors) const
{
    return empty() || !breaksBatch(type, shader, image, state, colors != nullptr);
}

void RenderBatcher::render(Type type, Shader* shader, const math::float3* corners, const math::float2* texCoords,
    const math::float4* colors, Image* image)
{
    if (type == TYPE_SPRITES)
        m_context->statistics.sprites += 1;
    if (!empty() && breaksBatch(type, shader, image, m_context->getRenderState2D(), colors != nullptr))
        flush();
    add(type, shader, corners, texCoords, colors, image);
}

void RenderBatcher::add(Type type, Shader* shader, const math::float3* corners, const math::float2* texCoords,
    const math::float4* colors, Image* image)
{
    if (empty()) {
        m_batchType = type;
        m_batchShader = shader;
        m_batchImage = image;
        // Objects nobody holds stay with their owners.
        m_batchShaderRef = shader && shader->referenceCount() > 0 ? shader : nullptr;
        m_batchImageRef = image && image->referenceCount() > 0 ? image : nullptr;
        // A copy, so later changes of the context's state do not reach shapes already queued.
        m_batchState = m_context->getRenderState2D();
    }
    if (type == TYPE_LINES) {
        m_positions.insert(m_positions.end(), corners, corners + 2);
        if (texCoords)
            m_texCoords.insert(m_texCoords.end(), texCoords, texCoords + 2);
        if (colors)
            m_colors.insert(m_colors.end(), colors, colors + 2);
        return;
    }
    // Triangles c0-c1-c2 and c2-c1-c3.
    static const int ORDER[6] = {0, 1, 2, 2, 1, 3};
    // Four corners become six vertices; coordinates and colours are expanded in the same order, so
    // that entry k of each filled queue belongs to vertex k.
    for (int i : ORDER)
        m_positions.push_back(corners[i]);
    if (texCoords)
        for (int i : ORDER)
            m_texCoords.push_back(texCoords[i]);
    if (colors)
        for (int i : ORDER)
            m_colors.push_back(colors[i]);
}

void RenderBatcher::clearBatch()
{
    m_positions.clear();
    m_texCoords.clear();
    m_colors.clear();
    // The raw pointers go first: releasing a reference may destroy the image, whose
    // destructor asks for the batch image.
    m_batchImage = nullptr;
    m_batchShader = nullptr;
    // If the image's destructor asks for a flush here, empty() already holds and flush returns at
    // once.
    m_batchImageRef = nullptr;
    m_batchShaderRef = nullptr;
}

void RenderBatcher::reset()
{
    // Off while references are released, then on again whatever it was before the call.
    m_flushing = false;
    clearBatch();
    m_flushing = true;
}

void RenderBatcher::flush()
{
    // Also ends nested calls: draw sets the clip rectangle and begins an effect, both of which
    // flush first and would otherwise recurse into the same batch.
    if (!m_flushing || empty())
        return;
    if (m_batchType == TYPE_SPRITES)
        m_context->statistics.spriteBatches += 1;
    m_flushing = false;
    // The batch is gone afterwards, also when drawing throws.
    struct Done
    {
        RenderBatcher* batcher;
        ~Done()
        {
            batcher->clearBatch();
            batcher->m_flushing = true;
        }
    } done{this};
    if (m_batchShader && !m_positions.empty())
        draw();
}

void RenderBatcher::draw()
{
    const int n = static_cast<int>(m_positions.size());
    const bool textured = !m_texCoords.empty();
    const bool coloured = !m_colors.empty();
    const Context::PlatformType platform = m_context->platform();

    VertexFormat format;
    format.addPosition(VertexFormat::V3_32);
    if (textured)
        format.addTextureCoordinate(VertexFormat::V2_32);
    // Only the stored format depends on the platform; the queue holds floats in either case, so
    // the copy below names V4_32 as its source.
    if (coloured)
        format.addDiffuse(platform == Context::PLATFORM_DX11 ? VertexFormat::V4_32 : VertexFormat::V4_8);

    Primitive* primitive = m_context->getDynamicPrimitive(
        m_batchType == TYPE_LINES ? Primitive::PRIM_LINELIST : Primitive::PRIM_TRIANGLELIST, format, n, 0);
    {
        ContextObject::Lock lock(primitive, ContextObject::LOCK_WRITE);
        primitive->setVertexData(VertexFormat::DT_POSITION, 0, m_positions.data(), VertexFormat::V3_32, n);
        if (textured)
            primitive->setVertexData(VertexFormat::DT_TEX0, 0, m_texCoords.data(), VertexFormat::V2_32,
                static_cast<int>(m_texCoords.size()));
        if (coloured)
            primitive->setVertexData(VertexFormat::DT_DIFFUSE, 0, m_colors.data(), VertexFormat::V4_32,
                static_cast<int>(m_colors.size()));
        primitive->setVertexRangeBegin(0);
        primitive->setVertexRangeEnd(n);
    }

    // The context may hold another rectangle by now, so the batch's own is set.
    m_context->setClipRect(m_batchState.clipRect);

    Shader* shader = m_batchShader;
    shader->setFloat("ALPHA_FACTOR", m_batchState.alpha);
    shader->setFloat("COLOR_SATURATION", m_batchState.saturation);
    if (m_batchImage)
        shader->setTexture("BASEMAP", m_batchImage->getTexture());
    primitive->setShader(shader);
    const int passes = shader->begin();

    const math::float4x4 identity(1.f);
    const math::float4x4 projection = m_context->projectionTransform() * m_batchState.projection;
    switch (platform) {
    case Context::PLATFORM_GLES2:
    case Context::PLATFORM_GL:
        shader->setMatrix(Shader::WORLDTM, identity);
        break;
    case Context::PLATFORM_DX11:
        shader->setMatrix(Shader::WORLDTM, identity);
        shader->setMatrix(Shader::WORLDTM, m_batchState.projection);
        shader->setMatrix(Shader::VIEWTM, identity);
        break;
    default:
        shader->setMatrix(Shader::WORLDTM, identity);
        shader->setMatrix(Shader::VIEWTM, identity);
        break;
    }
    shader->setMatrix(Shader::PROJTM, projection);

    // Unwinds only what was begun: a failure in render ends the pass and then the effect, one in
    // beginPass or endPass ends just the effect. Errors from this cleanup are swallowed so that
    // the first exception survives.
    try {
        for (int i = 0; i < passes; ++i) {
            shader->beginPass(i);
            try {
                primitive->render();
            } catch (...) {
                // The drawing failure is the one reported.
                try {
                    shader->endPass();
                } catch (...) {
                }
                throw;
            }
            shader->endPass();
        }
    } catch (...) {
        try {
            shader->end();
        } catch (...) {
        }
        throw;
    }
    shader->end();
}

// Copies the names, none of which may be null. An effect already created stays until
// releaseEffects, since getEffect reads a name only for an empty slot.
void RenderBatcher::setEffectNames(const char* plain, const char* plainAlpha, const char* sprite,
    const char* spriteAlpha)
{
    m_effectNames[EFFECT_PLAIN] = plain;
    m_effectNames[EFFECT_PLAIN_ALPHA] = plainAlpha;
    m_effectNames[EFFECT_SPRITE] = sprite;
    m_effectNames[EFFECT_SPRITE_ALPHA] = spriteAlpha;
}

// The cache keeps its reference and the caller gets a plain pointer. If createShader throws, the
// slot stays empty and the next call tries again.
Shader* RenderBatcher::getEffect(Effect effect)
{
    lang::Ptr<Shader>& slot = m_effects[effect];
    if (!slot)
        slot = m_context->createShader(io::PathName(m_context->shaderPath(), m_effectNames[effect]).path, 0);
    return slot;
}

void RenderBatcher::releaseEffects()
{
    for (auto& effect : m_effects)
        effect = nullptr;
}

} // namespace gr
