#pragma once

#include <cstring>

namespace lua
{

// Identity of a bound native: the object pointer and the member-function
// pointer, three words in all. A native closure carries the words as its
// upvalues 1 to 3 (light userdata each).
class LuaFunctor
{
public:
    static const int WORDS = 3;

    LuaFunctor() : words{nullptr, nullptr, nullptr} {}

    template <class T, class M> LuaFunctor(T* object, M method) : words{object, nullptr, nullptr}
    {
        static_assert(sizeof(M) <= sizeof(void*) * (WORDS - 1), "member-function pointer does not fit two words");
        std::memcpy(&words[1], &method, sizeof(M));
    }

    template <class T> T* object() const { return static_cast<T*>(words[0]); }

    template <class M> M method() const
    {
        M m;
        std::memcpy(&m, &words[1], sizeof(M));
        return m;
    }

    void* words[WORDS];
};

} // namespace lua
