#pragma once

#include "gr/ContextObject.h"
#include "math/float4.h"
#include "math/float4x4.h"

#include <string>

namespace gr
{

class BaseTexture;

// A material: an effect or fixed-function template with techniques, passes and parameters.
class Shader : public ContextObject
{
public:
    // Triangle order an effect asks for.
    enum SortType
    {
        SORT_NONE,
        SORT_BACKTOFRONT,
        SORT_FRONTTOBACK,
        SORT_INSIDEOUT,
        SORT_OUTSIDEIN,
    };

    // Well-known parameters; PARAM_NAMES holds their names.
    enum ParamType
    {
        NONE,
        CAMERAP,
        WORLDTM,
        VIEWTM,
        VIEWTMINV,
        VIEWPROJTM,
        PROJTM,
        TOTALTM,
        BONEWORLDTM,
        TIME,
        LIGHTP0,
        LIGHTP1,
        LIGHTP2,
        LIGHTP3,
        LIGHTP4,
        LIGHTP5,
        LIGHTP6,
        LIGHTP7,
        LIGHTC0,
        LIGHTC1,
        LIGHTC2,
        LIGHTC3,
        LIGHTC4,
        LIGHTC5,
        LIGHTC6,
        LIGHTC7,
        PARAM_COUNT
    };

    Shader() : ContextObject(CLASSID_SHADER) {}

    // A new shader of the same effect or template.
    virtual Shader* clone() const = 0;
    virtual void setTechnique(const char* name) = 0;
    virtual bool hasTechnique(const char* name) = 0;
    virtual void setTexture(ParamType param, BaseTexture* texture) = 0;
    virtual void setTexture(const char* name, BaseTexture* texture) = 0;
    virtual void setMatrix(ParamType param, math::float4x4 value) = 0;
    virtual void setMatrix(const char* name, math::float4x4 value) = 0;
    virtual void setMatrixArray(ParamType param, math::float4x4** matrices, int count) = 0;
    virtual void setVector(ParamType param, math::float4 value) = 0;
    virtual void setVector(const char* name, math::float4 value) = 0;
    virtual void setFloat(ParamType param, float value) = 0;
    virtual void setFloat(const char* name, float value) = 0;
    virtual BaseTexture* getTexture(const char* name) = 0;
    virtual math::float4x4 getMatrix(const char* name) = 0;
    virtual math::float4 getVector(const char* name) = 0;
    virtual float getFloat(const char* name) = 0;
    // The number of passes of the current technique.
    virtual int begin() = 0;
    virtual void beginPass(int pass) = 0;
    virtual void endPass() = 0;
    virtual void end() = 0;
    virtual void setName(const std::string& name) = 0;
    virtual void setSort(SortType sort) = 0;
    virtual int priority() const = 0;
    virtual SortType sort() const = 0;
    virtual bool enabled() const = 0;
    virtual const std::string& name() const = 0;

    // The name of 0 to 25 (the empty string outside).
    static const char* toString(ParamType param);
    // The first equal (case-sensitive) name, or NONE.
    static ParamType toParamType(const char* name);
};

extern const char* const PARAM_NAMES[Shader::PARAM_COUNT];

} // namespace gr
