#pragma once

#include <cstddef>

// Tolerances, limits and the engine's memory entry points. Lengths are in world
// units, angles in radians, time in seconds. The engine throws nothing; it logs only
// the values it refuses and the bodies it stops (see b2World). Single precision
// throughout.

constexpr float b2_epsilon = 1.1920929e-07f;  // 2^-23
constexpr float b2_maxFloat = 3.4028235e+38f;
constexpr float b2_pi = 3.14159274f;

// Collision
constexpr int b2_maxManifoldPoints = 2;
constexpr int b2_maxPolygonVertices = 8;
constexpr float b2_aabbExtension = 0.1f;  // fat-box margin on every side
constexpr float b2_aabbMultiplier = 2.0f;  // predicted displacement is doubled
constexpr float b2_linearSlop = 0.05f;
constexpr float b2_angularSlop = 2.0f / 180.0f * b2_pi;  // 0.034906585
constexpr float b2_polygonRadius = 2.0f * b2_linearSlop;  // 0.1, the polygon skin

// Dynamics
constexpr int b2_maxTOIContactsPerIsland = 32;
constexpr int b2_maxTOIJointsPerIsland = 32;
constexpr float b2_velocityThreshold = 1.0f;
constexpr float b2_maxLinearCorrection = 0.2f;
constexpr float b2_maxAngularCorrection = 8.0f / 180.0f * b2_pi;  // 0.13962634
constexpr float b2_maxRotation = 0.5f * b2_pi;  // 1.5707964
constexpr float b2_maxRotationSquared = 2.4674012f;
constexpr float b2_contactBaumgarte = 0.2f;
constexpr float b2_toiBaumgarte = 0.75f;

// Sleep
constexpr float b2_timeToSleep = 0.25f;
constexpr float b2_linearSleepTolerance = 0.1f;
constexpr float b2_linearSleepToleranceSquared = 0.01f;
constexpr float b2_angularSleepTolerance = 2.0f / 180.0f * b2_pi;
constexpr float b2_angularSleepToleranceSquared = 0.0012184699f;

// Fixed iteration limits of the geometric queries and the block solver.
constexpr int b2_maxDistanceIterations = 20;
constexpr int b2_maxTOIIterations = 1000;
constexpr int b2_maxTOIRootIterations = 50;
constexpr float b2_maxConditionNumber = 100.0f;

// Largest friction of a fixture: the mixed friction sqrt(f1 f2) of two stays
// finite.
constexpr float b2_maxFriction = 1e19f;
// Largest share of one body in a joint's effective mass when the joint is
// made: its inverse mass plus its inverse inertia times the squared lever from
// its centre of mass to the anchor. K's entries then stay below 2e12, so that
// the products of up to three of them that the solves form, and the impulses
// they give, stay finite; a joint whose anchor lies farther out is refused.
constexpr float b2_maxJointMassShare = 1e12f;

// Largest translation of a body per step and its square. Writable at run time;
// whoever writes one writes both. 2.0 and 4.0 at start.
extern float b2_maxTranslation;
extern float b2_maxTranslationSquared;

// Every block handed out by the engine's allocators is aligned for any type.
constexpr int b2_allocAlignment = 16;
static_assert(alignof(std::max_align_t) <= b2_allocAlignment, "allocator alignment too small");

// Counting wrapper over the C library's allocator. Each block carries a
// header of b2_allocAlignment bytes (not 4, so the caller's memory stays
// aligned on 64-bit) holding the block's full size; b2_byteCount is the sum of
// full sizes, headers included, held at any time.
void* b2Alloc(int size);
void b2Free(void* mem);
extern int b2_byteCount;

struct b2Version {
    int major;
    int minor;
    int revision;
};

extern b2Version b2_version;
