#pragma once

#include "lang/Ptr.h"
#include "lua/LuaObject.h"

#include <string>

class DynamicHandler;
namespace game
{
class Resources;
}

// Holds the one dynamic asset handler the scripts may make (see
// DynamicHandler.h), from its creation until the host goes.
class DynamicAssets
{
public:
    // env is the scripts' environment (the handler's "gamelua" table, and
    // where its table is stored); resources may be null.
    DynamicAssets(lua::LuaObject& env, game::Resources* resources);
    ~DynamicAssets();

    DynamicAssets(const DynamicAssets&) = delete;
    DynamicAssets& operator=(const DynamicAssets&) = delete;

    // Native "createDynamicHandler": makes the one dynamic asset handler and
    // stores its table under name. A second call, or one without a resource
    // manager, throws lang::Exception.
    void createDynamicHandler(const std::string& name);
    DynamicHandler* handler() const;

private:
    lua::LuaObject& m_env;
    game::Resources* m_resources;
    lang::Ptr<DynamicHandler> m_handler;
};
