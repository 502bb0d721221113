#pragma once

#include <atomic>
#include <cstdint>

namespace lang
{

template <class T> class Ptr;

// Base of every object shared through lang::Ptr. The count starts at 0, also
// for copies: a copy is a new, unshared object. The count is atomic so that
// handles to one object may be taken and released on different threads (the
// audio mixing thread shares clips with the game thread); the object itself is
// not made thread-safe by that.
class Object
{
public:
    Object() : refs(0) {}
    Object(const Object&) : refs(0) {}
    // Assignment copies the object's state, never its count.
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() {}

    // Number of lang::Ptr handles that hold the object right now.
    int32_t referenceCount() const { return refs.load(std::memory_order_relaxed); }

private:
    template <class T> friend class Ptr;

    void addReference() const { refs.fetch_add(1, std::memory_order_relaxed); }
    // True when this release dropped the last reference.
    bool releaseReference() const { return refs.fetch_sub(1, std::memory_order_acq_rel) == 1; }

    mutable std::atomic<int32_t> refs;
};

} // namespace lang
