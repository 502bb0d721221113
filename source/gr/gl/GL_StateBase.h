#pragma once

#include "gr/Rect.h"
#include "math/float4x4.h"

#include <map>

namespace gr
{
namespace gl
{

// What both OpenGL back ends shadow of the GL state. Each back end derives its own
// record (gl2::GL_State, gl1::GL_State) and keeps one process-wide instance of it,
// `sm_current`, that describes what GL holds. The operations below treat the object
// they are called on as that live shadow: each compares the wanted value with the
// record and calls GL only when it differs, so GL state changed behind the back end's
// back is not seen. Any other instance is a plain snapshot.
class GL_StateBase
{
public:
    // Texture units the shadow tracks.
    static constexpr int TEXTURE_UNITS = 8;

    // Pass state, applied by the back ends' begin().
    bool cullEnabled = true;
    unsigned cullFace = 0x0405;        // GL_BACK
    bool depthTestEnabled = true;
    bool depthMask = true;
    unsigned depthFunc = 0x0201;       // GL_LESS
    bool blendEnabled = false;
    unsigned blendSrc = 1;             // GL_ONE
    unsigned blendDst = 0;             // GL_ZERO

    // What glEnable/glDisable last set; a missing key reads false. GL_TEXTURE_2D is kept
    // per texture unit under GL_TEXTURE_2D + unit.
    std::map<unsigned, bool> capabilities;
    // 0 model-view, 1 projection, 2 to 9 the texture matrices of units 0 to 7.
    math::float4x4 matrices[10];
    // Last glViewport and glScissor as (x, y, x + w, y + h) in GL window coordinates.
    Rect viewport = Rect(-10000, -10000, 10000, 10000);
    Rect scissor = Rect(-10000, -10000, 10000, 10000);
    unsigned clientActiveTexture = 0x84C0; // GL_TEXTURE0
    unsigned activeTexture = 0x84C0;       // GL_TEXTURE0
    unsigned boundTextures[TEXTURE_UNITS] = {};
    unsigned frontFace = 0x0901;           // GL_CCW
    bool vertexArrayEnabled = false;
    bool normalArrayEnabled = false;
    bool colorArrayEnabled = false;
    bool texCoordArrayEnabled[TEXTURE_UNITS] = {};
    unsigned arrayBuffer = 0;
    unsigned elementArrayBuffer = 0;
    float clearColor[4] = {0.f, 0.f, 0.f, 0.f};
    float lineWidth = 1.f;

    GL_StateBase();

    // The capability map key of cap: GL_TEXTURE_2D is counted per active unit.
    unsigned capabilityKey(unsigned cap) const;
    bool isEnabled(unsigned cap) const;
    // glEnable or glDisable of cap when the shadow differs.
    void setEnabled(unsigned cap, bool enabled);

    // Index 0 to 7 of the active unit (activeTexture - GL_TEXTURE0).
    int activeUnit() const { return static_cast<int>(activeTexture - 0x84C0); }
    // glActiveTexture(GL_TEXTURE0 + unit) when the shadow differs.
    void setActiveTexture(int unit);
    // glBindTexture(GL_TEXTURE_2D, name) on the active unit when the shadow differs.
    void bindTexture(unsigned name);
    void setDepthMask(bool enabled);
    void setClearColor(float red, float green, float blue, float alpha);
    void setFrontFace(unsigned mode);
    // In GL window coordinates; the shadow keeps (x, y, x + w, y + h).
    void setViewport(int x, int y, int width, int height);
    void setScissor(int x, int y, int width, int height);
    void bindArrayBuffer(unsigned name);
    void bindElementArrayBuffer(unsigned name);

    // Makes GL match the cull, depth and blend fields of `wanted`, in this order: cull
    // switch, cull face, depth switch, depth mask, depth function, blend switch, blend
    // factors. A value is sent when it differs or when force is set; the switches go
    // through setEnabled and are never forced.
    void applyPassState(const GL_StateBase& wanted, bool force);

    // Sends every capability of the map that glEnable takes to GL as the map has it, so
    // that a fresh GL context (whose GL_DITHER is on) agrees with the shadow.
    void synchroniseCapabilities();
};

} // namespace gl
} // namespace gr
