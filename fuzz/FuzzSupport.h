#pragma once

// What the fuzz targets share: the engine's own exceptions are the expected
// answer to bad input; anything else (a crash, a sanitizer report, another
// exception, a hang) is a fault.

#include "lang/Throwable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz
{

template <class F>
void expectThrowable(F&& f)
{
    try {
        f();
    } catch (const lang::Throwable&) {
    }
}

// Reads the input front to back: small numbers for sizes and modes, then the rest.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    unsigned byte()
    {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    std::vector<unsigned char> rest() const { return std::vector<unsigned char>(m_data, m_data + m_size); }
    std::string text() const { return std::string(reinterpret_cast<const char*>(m_data), m_size); }

private:
    const uint8_t* m_data;
    size_t m_size;
};

} // namespace fuzz
