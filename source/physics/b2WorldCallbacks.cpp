/*
 * Supplies the shared default filter and listener, and the filter's stock rules, where a common
 * non-zero group settles a pair before categories and masks count.
 */
#include "physics/b2WorldCallbacks.h"

#include "physics/b2Fixture.h"

b2ContactFilter b2_defaultFilter;
b2ContactListener b2_defaultListener;

bool b2ContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const b2Filter& filterA = fixtureA->GetFilterData();
    const b2Filter& filterB = fixtureB->GetFilterData();

    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0)
        return filterA.groupIndex > 0;

    // Acceptance must be mutual: category 1 with mask 2 accepts category 2 with mask 4, but 4 & 1
    // is 0, so they don't collide.
    return (filterA.maskBits & filterB.categoryBits) != 0 && (filterA.categoryBits & filterB.maskBits) != 0;
}

bool b2ContactFilter::RayCollide(void* userData, b2Fixture* fixture)
{
    if (!userData)
        return true;
    return ShouldCollide(static_cast<b2Fixture*>(userData), fixture);
}
