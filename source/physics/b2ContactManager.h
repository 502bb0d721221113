#pragma once

#include "physics/b2BroadPhase.h"

class b2Contact;
class b2ContactFilter;
class b2ContactListener;
class b2BlockAllocator;

// Creates contacts from the broad phase's new pairs, updates them once per
// step and destroys them when their fat boxes part or a filter says no.
class b2ContactManager {
public:
    b2ContactManager();

    b2ContactManager(const b2ContactManager&) = delete;
    b2ContactManager& operator=(const b2ContactManager&) = delete;

    // The broad phase's pair callback; the user data are the two fixtures.
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);
    // Runs the broad phase's pair update with this manager as callback.
    void FindNewContacts();
    // EndContact when the contact is touching (sensors included), then unlinks
    // and frees it.
    void Destroy(b2Contact* contact);
    // Filters, drops or updates every contact of which a body is awake.
    void Collide();

    b2BroadPhase m_broadPhase;
    b2Contact* m_contactList;
    int m_contactCount;
    b2ContactFilter* m_contactFilter;
    b2ContactListener* m_contactListener;
    b2BlockAllocator* m_allocator;
};
