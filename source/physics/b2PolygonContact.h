#pragma once

#include "physics/b2Contact.h"

// Contact of a polygon (fixture A) and a polygon (fixture B).
class b2PolygonContact : public b2Contact {
public:
    static b2Contact* Create(b2Fixture* fixtureA, b2Fixture* fixtureB, b2BlockAllocator* allocator);
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);

    void Evaluate() override;

private:
    b2PolygonContact(b2Fixture* fixtureA, b2Fixture* fixtureB) : b2Contact(fixtureA, fixtureB) {}
    ~b2PolygonContact() override {}
};
