#pragma once

#include "physics/b2Settings.h"

#include <cstring>

// Stack of trivially copyable values that starts in N inline slots and moves
// to a larger b2Alloc block when full, so a traversal never drops an entry.
template <typename T, int N>
class b2GrowableStack {
public:
    b2GrowableStack() : m_stack(m_array), m_count(0), m_capacity(N) {}
    ~b2GrowableStack()
    {
        if (m_stack != m_array)
            b2Free(m_stack);
    }

    b2GrowableStack(const b2GrowableStack&) = delete;
    b2GrowableStack& operator=(const b2GrowableStack&) = delete;

    void Push(const T& element)
    {
        if (m_count == m_capacity) {
            T* old = m_stack;
            m_capacity *= 2;
            m_stack = static_cast<T*>(b2Alloc(m_capacity * static_cast<int>(sizeof(T))));
            std::memcpy(static_cast<void*>(m_stack), old, m_count * sizeof(T));
            if (old != m_array)
                b2Free(old);
        }
        m_stack[m_count++] = element;
    }

    T Pop() { return m_stack[--m_count]; }
    int GetCount() const { return m_count; }

private:
    T* m_stack;
    T m_array[N];
    int m_count;
    int m_capacity;
};
