#pragma once

namespace lang
{

// A callable that a lang::Thread runs on its own clone.
class FuncBase
{
public:
    virtual void operator()() = 0;
    // A new heap copy, deleted by its receiver.
    virtual FuncBase* clone() const = 0;
    virtual ~FuncBase() {}
};

// Owns the one FuncBase given to it (null allowed) and deletes it when it goes.
// Copies hold clones of the callable.
class Functor
{
public:
    explicit Functor(FuncBase* function = nullptr) : m_function(function) {}
    Functor(const Functor& other) : m_function(other.m_function ? other.m_function->clone() : nullptr) {}
    Functor& operator=(const Functor& other)
    {
        if (this != &other) {
            FuncBase* copy = other.m_function ? other.m_function->clone() : nullptr;
            delete m_function;
            m_function = copy;
        }
        return *this;
    }
    ~Functor() { delete m_function; }

    FuncBase* get() const { return m_function; }
    void operator()() const
    {
        if (m_function)
            (*m_function)();
    }

private:
    FuncBase* m_function;
};

// Calls method on object without arguments, e.g.
// Func1<void, void (Mixer::*)(), Mixer*>(this, &Mixer::run). The constructor
// takes the object and the method in either order.
template <class R, class M, class O> class Func1 : public FuncBase
{
public:
    Func1(M method, O object) : method(method), object(object) {}
    Func1(O object, M method) : method(method), object(object) {}

    void operator()() override { (object->*method)(); }
    FuncBase* clone() const override { return new Func1(*this); }

    M method;
    O object;
};

// Calls method on object with one argument held by value (copied by clone),
// e.g. Func2<void, void (Host::*)(std::string), Host*, std::string>(this,
// &Host::fetch, url). The object and the method may come in either order.
template <class R, class M, class O, class A> class Func2 : public FuncBase
{
public:
    Func2(M method, O object, const A& argument) : method(method), object(object), argument(argument) {}
    Func2(O object, M method, const A& argument) : method(method), object(object), argument(argument) {}

    void operator()() override { (object->*method)(argument); }
    FuncBase* clone() const override { return new Func2(*this); }

    M method;
    O object;
    A argument;
};

// Helpers that deduce the template arguments.
template <class R, class C, class O> Func1<R, R (C::*)(), O>* newFunc1(O object, R (C::*method)())
{
    return new Func1<R, R (C::*)(), O>(object, method);
}

template <class R, class C, class O, class P, class A>
Func2<R, R (C::*)(P), O, A>* newFunc2(O object, R (C::*method)(P), const A& argument)
{
    return new Func2<R, R (C::*)(P), O, A>(object, method, argument);
}

} // namespace lang
