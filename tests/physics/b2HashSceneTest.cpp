#include "b2HashScene.h"

#include <gtest/gtest.h>

// The expected hashes are the engine's reference arithmetic for these scenes:
// each body's state after every one of 600 steps, computed by a separate
// build of the engine as first built, before any speed work (the later fault
// mends are not reached by the scenes), with the arithmetic corrections made
// since: a transform applied as position + R p, simplex weights, polygon and
// body centres as quotients, the polygon inertia summed term by term, circle
// mass as density pi (r r), the contact and hinge masses as invI (r r), and a
// tree removal that refits the grandparent only. A change that alters any
// body's state in any step, by a single bit, changes them. They hold for this
// platform's float arithmetic and its sinf and cosf.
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
