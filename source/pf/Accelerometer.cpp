/*
 * Answers for a device without the sensor: starting fails, stopping does nothing and both readings
 * are zero vectors, whether or not start was called.
 */
#include "pf/Accelerometer.h"

namespace pf
{

class Accelerometer::Impl : public lang::Object
{
};

Accelerometer::Accelerometer() : m_impl(new Impl) {}

Accelerometer::~Accelerometer() {}

bool Accelerometer::start() { return false; }
void Accelerometer::stop() {}
math::float3 Accelerometer::getData() const { return math::float3(0.f, 0.f, 0.f); }
math::float3 Accelerometer::getDataFiltered() const { return math::float3(0.f, 0.f, 0.f); }

} // namespace pf
