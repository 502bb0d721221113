#pragma once

// A started host whose scripts have made objects.world and objects.joints, as
// a level does, with helpers that read the scripts' values back.

#include "objects/GameObject.h"
#include "HostFixture.h"

#include "physics/b2Body.h"
#include "physics/b2World.h"

#include <string>

namespace hosttest
{

class ObjectsTest : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        start();
        run("objects.world = {} objects.joints = {}");
    }

    // The value of a Lua expression evaluated in the host's table.
    float number(const std::string& expression)
    {
        run("__value = " + expression);
        return host().getNumber("__value");
    }
    std::string text(const std::string& expression)
    {
        run("__value = " + expression);
        return host().getString("__value");
    }
    bool isTrue(const std::string& expression)
    {
        run("__value = (" + expression + ") and true or false");
        return host().getBoolean("__value");
    }

    GameObject* object(const std::string& name) { return host().objects().findObject(name); }
    b2Body* body(const std::string& name) { return host().objects().getBody(name); }
    b2World& world() { return *host().objects().world(); }
};

} // namespace hosttest
