#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"
#include "math/float3.h"

namespace pf
{

// The device's accelerometer; a desktop has none: it never starts and reads 0.
class Accelerometer : public lang::Object
{
public:
    class Impl;

    Accelerometer();
    ~Accelerometer() override;

    // False here.
    bool start();
    void stop();
    // (x, y, z); all 0 here.
    math::float3 getData() const;
    math::float3 getDataFiltered() const;

    static bool isSupported() { return false; }

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace pf
