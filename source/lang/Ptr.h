#pragma once

#include "lang/Object.h"

#include <cstddef>
#include <utility>

namespace lang
{

// Intrusive handle over a lang::Object subclass. Copies share the object; the
// last handle to let go deletes it through its virtual destructor. Converts to
// the raw pointer, so a handle tests as a bool and compares like a pointer.
template <class T> class Ptr
{
public:
    Ptr() : m_object(nullptr) {}
    Ptr(std::nullptr_t) : m_object(nullptr) {}
    Ptr(T* object) : m_object(object) { acquire(m_object); }
    Ptr(const Ptr& other) : m_object(other.m_object) { acquire(m_object); }
    Ptr(Ptr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    template <class U> Ptr(const Ptr<U>& other) : m_object(other.get()) { acquire(m_object); }

    ~Ptr() { release(m_object); }

    // The new target is taken before the old one is released, so assigning a
    // handle to itself, or an object only the old target keeps alive, is safe.
    Ptr& operator=(const Ptr& other) { return assign(other.m_object); }
    Ptr& operator=(T* object) { return assign(object); }
    Ptr& operator=(std::nullptr_t) { return assign(nullptr); }
    template <class U> Ptr& operator=(const Ptr<U>& other) { return assign(other.get()); }
    Ptr& operator=(Ptr&& other) noexcept
    {
        if (this != &other) {
            T* old = m_object;
            m_object = other.m_object;
            other.m_object = nullptr;
            release(old);
        }
        return *this;
    }

    void reset() { assign(nullptr); }
    void reset(T* object) { assign(object); }

    T* get() const { return m_object; }
    T* ptr() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    operator T*() const { return m_object; }

private:
    T* m_object;

    static void acquire(T* object)
    {
        if (object)
            static_cast<const Object*>(object)->addReference();
    }

    static void release(T* object)
    {
        if (object && static_cast<const Object*>(object)->releaseReference())
            delete object;
    }

    Ptr& assign(T* object)
    {
        acquire(object);
        T* old = m_object;
        m_object = object;
        release(old);
        return *this;
    }
};

} // namespace lang
