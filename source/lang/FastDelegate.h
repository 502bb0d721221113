/*
 * Binds an object and one of its member functions into a small value that can be called, compared
 * and tested for being set. Binding stores the object pointer, the raw bytes of the
 * member-function pointer and a stub compiled for their exact types; a call goes through the stub,
 * which restores those types. The numbered classes fix the parameter count, and makeDelegate()
 * picks one from the method's signature. The object is not owned and must still exist whenever the
 * delegate is called.
 */
#pragma once

#include <cstring>
#include <utility>

namespace lang
{
namespace detail
{

// A value that binds an object pointer and a member function of the signature
// R(Args...). No heap: the member-function pointer is kept in a small buffer
// and called through a typed stub.
template <class R, class... Args> class Delegate
{
public:
    Delegate() { clear(); }

    template <class X, class Y> Delegate(Y* object, R (X::*method)(Args...)) { bind(object, method); }
    template <class X, class Y> Delegate(const Y* object, R (X::*method)(Args...) const) { bind(object, method); }

    template <class X, class Y> void bind(Y* object, R (X::*method)(Args...))
    {
        // Y may derive from X: the cast moves the pointer to the X base now, since the stub later
        // casts the void pointer straight back to X.
        set<X, R (X::*)(Args...)>(static_cast<X*>(object), method);
    }
    template <class X, class Y> void bind(const Y* object, R (X::*method)(Args...) const)
    {
        set<const X, R (X::*)(Args...) const>(static_cast<const X*>(object), method);
    }

    void clear()
    {
        m_object = nullptr;
        m_stub = nullptr;
        // operator== compares the whole buffer, so bytes that a shorter member-function pointer
        // leaves unused must be zero.
        std::memset(m_method, 0, sizeof m_method);
    }

    // An empty delegate binds nothing and must not be called.
    bool empty() const { return m_stub == nullptr; }
    explicit operator bool() const { return !empty(); }
    bool operator!() const { return empty(); }

    R operator()(Args... args) const { return m_stub(m_object, m_method, std::forward<Args>(args)...); }

    bool operator==(const Delegate& other) const
    {
        return m_object == other.m_object && m_stub == other.m_stub &&
               std::memcmp(m_method, other.m_method, sizeof m_method) == 0;
    }
    bool operator!=(const Delegate& other) const { return !(*this == other); }

private:
    struct Unknown;
    typedef R (*Stub)(void*, const unsigned char*, Args...);

    void* m_object;
    Stub m_stub;
    // Sized for a member function of a class that is declared but never defined: where the size of
    // such pointers depends on the class, the compiler must then assume the general form.
    alignas(void*) unsigned char m_method[sizeof(void (Unknown::*)())];

    template <class X, class M> static R invoke(void* object, const unsigned char* method, Args... args)
    {
        M m;
        // M is the same type that set() copied in, so the bytes give back the same pointer.
        std::memcpy(&m, method, sizeof m);
        return (static_cast<X*>(object)->*m)(std::forward<Args>(args)...);
    }

    template <class X, class M> void set(X* object, M method)
    {
        static_assert(sizeof(M) <= sizeof(m_method), "member function pointer too large for a delegate");
        clear();
        // The const dropped here comes back in the stub, whose X is const for a const method.
        m_object = const_cast<void*>(static_cast<const void*>(object));
        std::memcpy(m_method, &method, sizeof method);
        m_stub = &invoke<X, M>;
    }
};

} // namespace detail

// Delegates of one, two and four parameters; the result type comes last, as in
// FastDelegate2<const char*, unsigned long, unsigned long>.
template <class P1, class R = void> class FastDelegate1 : public detail::Delegate<R, P1>
{
public:
    using detail::Delegate<R, P1>::Delegate;
};

template <class P1, class P2, class R = void> class FastDelegate2 : public detail::Delegate<R, P1, P2>
{
public:
    using detail::Delegate<R, P1, P2>::Delegate;
};

template <class P1, class P2, class P3, class P4, class R = void>
class FastDelegate4 : public detail::Delegate<R, P1, P2, P3, P4>
{
public:
    using detail::Delegate<R, P1, P2, P3, P4>::Delegate;
};

// Deducing helpers: makeDelegate(this, &Handler::onContact).
template <class X, class Y, class R, class P1> FastDelegate1<P1, R> makeDelegate(Y* object, R (X::*method)(P1))
{
    return FastDelegate1<P1, R>(object, method);
}
// Chosen for const methods; the object itself may be const or not.
template <class X, class Y, class R, class P1>
FastDelegate1<P1, R> makeDelegate(const Y* object, R (X::*method)(P1) const)
{
    return FastDelegate1<P1, R>(object, method);
}
// The number of parameters in the method's signature selects among these overloads.
template <class X, class Y, class R, class P1, class P2>
FastDelegate2<P1, P2, R> makeDelegate(Y* object, R (X::*method)(P1, P2))
{
    return FastDelegate2<P1, P2, R>(object, method);
}
template <class X, class Y, class R, class P1, class P2>
FastDelegate2<P1, P2, R> makeDelegate(const Y* object, R (X::*method)(P1, P2) const)
{
    return FastDelegate2<P1, P2, R>(object, method);
}
template <class X, class Y, class R, class P1, class P2, class P3, class P4>
FastDelegate4<P1, P2, P3, P4, R> makeDelegate(Y* object, R (X::*method)(P1, P2, P3, P4))
{
    return FastDelegate4<P1, P2, P3, P4, R>(object, method);
}
template <class X, class Y, class R, class P1, class P2, class P3, class P4>
FastDelegate4<P1, P2, P3, P4, R> makeDelegate(const Y* object, R (X::*method)(P1, P2, P3, P4) const)
{
    return FastDelegate4<P1, P2, P3, P4, R>(object, method);
}

} // namespace lang
