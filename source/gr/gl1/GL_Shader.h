#pragma once

#include "gr/Shader.h"
#include "math/float4.h"

namespace gr
{
namespace gl1
{

// The base of the fixed-function back end's shaders: answers what a fixed-function
// shader has no use for (techniques, named matrices, getters) with nothing, true, null
// or zero, and forwards parameter-type setters to the named ones.
class GL_Shader : public Shader
{
public:
    void lock(LockType) override {}
    void unlock() override {}
    void setTechnique(const char*) override {}
    bool hasTechnique(const char*) override { return true; }
    void setTexture(ParamType param, BaseTexture* texture) override { setTexture(toString(param), texture); }
    using Shader::setTexture;
    void setMatrix(const char*, math::float4x4) override {}
    using Shader::setMatrix;
    void setMatrixArray(ParamType, math::float4x4**, int) override {}
    void setFloat(ParamType param, float value) override { setFloat(toString(param), value); }
    using Shader::setFloat;
    BaseTexture* getTexture(const char*) override { return nullptr; }
    math::float4x4 getMatrix(const char*) override { return math::float4x4(); }
    math::float4 getVector(const char*) override { return math::float4(0.f, 0.f, 0.f, 0.f); }
    float getFloat(const char*) override { return 0.f; }
    bool enabled() const override { return true; }

    // The factor (r, g, b, a) by which the pass being drawn wants vertex colours
    // multiplied, when texture unit 0 is free for it; false when no scaling is needed.
    virtual bool vertexColourFactor(math::float4* factor) const
    {
        (void)factor;
        return false;
    }
};

} // namespace gl1
} // namespace gr
