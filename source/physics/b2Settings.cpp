#include "physics/b2Settings.h"

#include <climits>
#include <cstdlib>
#include <cstring>

float b2_maxTranslation = 2.0f;
float b2_maxTranslationSquared = 4.0f;

int b2_byteCount = 0;

b2Version b2_version = {2, 1, 0};

void* b2Alloc(int size)
{
    if (size < 0)
        size = 0;
    if (size > INT_MAX - b2_allocAlignment)
        return nullptr;
    const int total = size + b2_allocAlignment;
    // malloc is aligned for max_align_t (16 on the targets we build), so the
    // block behind a 16-byte header is too.
    char* block = static_cast<char*>(std::malloc(static_cast<std::size_t>(total)));
    if (!block)
        return nullptr;
    std::memcpy(block, &total, sizeof(total));
    b2_byteCount += total;
    return block + b2_allocAlignment;
}

void b2Free(void* mem)
{
    if (!mem)
        return;
    char* block = static_cast<char*>(mem) - b2_allocAlignment;
    int total = 0;
    std::memcpy(&total, block, sizeof(total));
    b2_byteCount -= total;
    std::free(block);
}
