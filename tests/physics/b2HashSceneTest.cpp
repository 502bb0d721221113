#include "b2HashScene.h"

#include <gtest/gtest.h>

// The expected hashes are the engine's reference arithmetic for these scenes:
// each body's state after every one of 600 steps, as the engine as first built
// (before any speed work, without the later fault mends, which the scenes do
// not reach) computes it. A change that alters any body's state in any step,
// by a single bit, changes them. They hold for this platform's float
// arithmetic and its sinf and cosf.
TEST(b2HashScene, PyramidBulletBarAndHingeMatchTheReferenceArithmetic)
{
    struct Case {
        const char* name;
        unsigned variant;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"boxes and circles", 0x000u, 0xc009d49498dd198full},
        {"with pentagons and triangles", 0x100u, 0x9e7d1ac142d14a0aull},
        {"pentagons and triangles starting deep in each other", 0x300u, 0x9b4aa47f3bd664a7ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t hash = hashscene::Run(600, c.variant);
        EXPECT_EQ(hash, c.hash) << std::hex << "got 0x" << hash;
    }
}
