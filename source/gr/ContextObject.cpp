/*
 * Pairs lock with unlock over a scope; the object's own versions are empty defaults for subclasses
 * to override.
 */
#include "gr/ContextObject.h"

namespace gr
{

ContextObject::Lock::Lock(ContextObject* object, LockType type) : m_object(object)
{
    if (!object)
        return;
    if (object->referenceCount() > 0)
        m_ref = object;
    try {
        object->lock(type);
    } catch (...) {
        m_ref = nullptr;
        m_object = nullptr;
        throw;
    }
}

ContextObject::Lock::~Lock()
{
    // The body runs before m_ref lets go, so the object still exists here.
    if (m_object)
        m_object->unlock();
}

ContextObject::~ContextObject() {}

void ContextObject::lock(LockType)
{
}

void ContextObject::unlock()
{
}

} // namespace gr
