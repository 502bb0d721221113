/*
 * Filters GL state changes through a record of what GL holds, so that repeated settings cost no GL
 * call. Each setter compares, updates the record and then calls GL, which works only while all
 * changes to the tracked state come through here. Texture binds and the GL_TEXTURE_2D switch
 * depend on the active unit, so setActiveTexture has to come before them. The pass state is copied
 * over from another instance, and a new context is brought into line by sending the capability map
 * without comparing.
 */
#include "gr/gl/GL_StateBase.h"

#include <GL/glew.h>

namespace gr
{
namespace gl
{

// Fills in the record and makes no GL call, so an instance can also serve as a plain snapshot. The
// record of the live instance has to be brought together with GL separately.
GL_StateBase::GL_StateBase()
{
    // The capabilities both back ends switch, all off; a back end adds its own.
    static const unsigned OFF[] = {
        GL_CULL_FACE,
        GL_POLYGON_OFFSET_FILL,
        GL_SAMPLE_ALPHA_TO_COVERAGE,
        GL_SAMPLE_COVERAGE,
        GL_SAMPLE_COVERAGE_INVERT,
        GL_TEXTURE_2D + 0,
        GL_TEXTURE_2D + 1,
        GL_TEXTURE_2D + 2,
        GL_TEXTURE_2D + 3,
        GL_TEXTURE_2D + 4,
        GL_TEXTURE_2D + 5,
        GL_TEXTURE_2D + 6,
        GL_TEXTURE_2D + 7,
        GL_SCISSOR_TEST,
        GL_STENCIL_TEST,
        GL_DEPTH_TEST,
        GL_BLEND,
        GL_DITHER,
    };
    for (unsigned key : OFF)
        capabilities[key] = false;
    for (math::float4x4& m : matrices)
        m = math::float4x4(1.f);
}

unsigned GL_StateBase::capabilityKey(unsigned cap) const
{
    // With unit 3 active the key is GL_TEXTURE_2D + 3. These sums are map keys only, and
    // setEnabled still passes the plain cap to GL.
    if (cap == GL_TEXTURE_2D)
        return GL_TEXTURE_2D + (activeTexture - GL_TEXTURE0);
    return cap;
}

bool GL_StateBase::isEnabled(unsigned cap) const
{
    auto it = capabilities.find(capabilityKey(cap));
    return it != capabilities.end() && it->second;
}

void GL_StateBase::setEnabled(unsigned cap, bool enabled)
{
    // A missing key is inserted as false, so switching off a capability not seen before makes no
    // GL call.
    bool& value = capabilities[capabilityKey(cap)];
    if (value == enabled)
        return;
    value = enabled;
    if (enabled)
        glEnable(cap);
    else
        glDisable(cap);
}

void GL_StateBase::setActiveTexture(int unit)
{
    const unsigned wanted = GL_TEXTURE0 + static_cast<unsigned>(unit);
    if (activeTexture == wanted)
        return;
    activeTexture = wanted;
    glActiveTexture(wanted);
}

void GL_StateBase::bindTexture(unsigned name)
{
    const int unit = activeUnit();
    // A unit beyond the tracked ones has no slot in the record, so its bind always goes to GL.
    if (unit >= 0 && unit < TEXTURE_UNITS) {
        if (boundTextures[unit] == name)
            return;
        boundTextures[unit] = name;
    }
    glBindTexture(GL_TEXTURE_2D, name);
}

void GL_StateBase::setDepthMask(bool enabled)
{
    if (depthMask == enabled)
        return;
    depthMask = enabled;
    glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void GL_StateBase::setClearColor(float red, float green, float blue, float alpha)
{
    if (clearColor[0] == red && clearColor[1] == green && clearColor[2] == blue && clearColor[3] == alpha)
        return;
    clearColor[0] = red;
    clearColor[1] = green;
    clearColor[2] = blue;
    clearColor[3] = alpha;
    glClearColor(red, green, blue, alpha);
}

void GL_StateBase::setFrontFace(unsigned mode)
{
    if (frontFace == mode)
        return;
    frontFace = mode;
    glFrontFace(mode);
}

void GL_StateBase::setViewport(int x, int y, int width, int height)
{
    // Stored as corners: (10, 20, 100, 50) becomes (10, 20, 110, 70). The initial corners at
    // -10000 keep an ordinary first viewport from matching and being skipped.
    const Rect wanted(x, y, x + width, y + height);
    if (viewport == wanted)
        return;
    viewport = wanted;
    glViewport(x, y, width, height);
}

void GL_StateBase::setScissor(int x, int y, int width, int height)
{
    const Rect wanted(x, y, x + width, y + height);
    if (scissor == wanted)
        return;
    scissor = wanted;
    glScissor(x, y, width, height);
}

void GL_StateBase::bindArrayBuffer(unsigned name)
{
    if (arrayBuffer == name)
        return;
    arrayBuffer = name;
    glBindBuffer(GL_ARRAY_BUFFER, name);
}

void GL_StateBase::bindElementArrayBuffer(unsigned name)
{
    if (elementArrayBuffer == name)
        return;
    elementArrayBuffer = name;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}

void GL_StateBase::applyPassState(const GL_StateBase& wanted, bool force)
{
    // setEnabled decides by the capability map, not by cullEnabled; the field is copied afterwards
    // so that both tell the same. The depth and blend switches work likewise.
    setEnabled(GL_CULL_FACE, wanted.cullEnabled);
    cullEnabled = wanted.cullEnabled;
    if (force || cullFace != wanted.cullFace) {
        cullFace = wanted.cullFace;
        glCullFace(cullFace);
    }
    setEnabled(GL_DEPTH_TEST, wanted.depthTestEnabled);
    depthTestEnabled = wanted.depthTestEnabled;
    if (force || depthMask != wanted.depthMask) {
        depthMask = wanted.depthMask;
        glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
    }
    if (force || depthFunc != wanted.depthFunc) {
        depthFunc = wanted.depthFunc;
        glDepthFunc(depthFunc);
    }
    setEnabled(GL_BLEND, wanted.blendEnabled);
    blendEnabled = wanted.blendEnabled;
    // glBlendFunc takes both factors at once, so a change in either sends the pair.
    if (force || blendSrc != wanted.blendSrc || blendDst != wanted.blendDst) {
        blendSrc = wanted.blendSrc;
        blendDst = wanted.blendDst;
        glBlendFunc(blendSrc, blendDst);
    }
}

void GL_StateBase::synchroniseCapabilities()
{
    // Nothing is compared here, since the setters would skip values the record already holds even
    // though a new context may differ.
    for (const auto& entry : capabilities) {
        const unsigned key = entry.first;
        // Not capabilities of glEnable: the client arrays, the sample-coverage invert
        // flag, and the per-unit texture keys other than that of unit 0.
        if ((key >= GL_VERTEX_ARRAY && key <= GL_TEXTURE_COORD_ARRAY) || key == GL_SAMPLE_COVERAGE_INVERT
            || (key > GL_TEXTURE_2D && key < GL_TEXTURE_2D + TEXTURE_UNITS))
            continue;
        // glEnable acts on the active unit, and this key belongs to unit 0. With another unit
        // active, sending it would switch the wrong one.
        if (key == GL_TEXTURE_2D && activeTexture != GL_TEXTURE0)
            continue;
        if (entry.second)
            glEnable(key);
        else
            glDisable(key);
    }
}

} // namespace gl
} // namespace gr
