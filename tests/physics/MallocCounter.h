#pragma once

// Counts calls of the C library's allocator while a MallocCounter lives. It
// replaces malloc, calloc, realloc and free for the whole program, so exactly
// one source file of a program includes it. Sanitizer builds own malloc
// themselves: there nothing is replaced, TUMBLE_COUNT_MALLOC is 0 and the
// count stays 0.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TUMBLE_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUMBLE_COUNT_MALLOC 0
#endif
#endif
#ifndef TUMBLE_COUNT_MALLOC
#define TUMBLE_COUNT_MALLOC 1
#endif

namespace {

bool s_counting = false;
long s_mallocCalls = 0;

class MallocCounter {
public:
    MallocCounter()
    {
        s_mallocCalls = 0;
        s_counting = true;
    }
    ~MallocCounter() { s_counting = false; }
    long Calls() const { return s_mallocCalls; }
};

} // namespace

#if TUMBLE_COUNT_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) noexcept
{
    if (s_counting)
        ++s_mallocCalls;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    if (s_counting)
        ++s_mallocCalls;
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) noexcept
{
    if (s_counting)
        ++s_mallocCalls;
    return __libc_realloc(p, size);
}

void free(void* p) noexcept
{
    __libc_free(p);
}
}
#endif
