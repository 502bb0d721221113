/*
 * Makes the handler on the scripts' request and keeps it in a pointer that also marks whether one
 * exists. Both preconditions are checked before anything is made, so a refused call changes
 * nothing.
 */
#include "platform/DynamicAssets.h"

#include "platform/DynamicHandler.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/log.h"

DynamicAssets::DynamicAssets(lua::LuaObject& env, game::Resources* resources) : m_env(env), m_resources(resources) {}

DynamicAssets::~DynamicAssets() = default;

void DynamicAssets::createDynamicHandler(const std::string& name)
{
    if (m_handler)
        throw lang::Exception(lang::Format("Dynamic asset handler already initialized"));
    if (!m_resources)
        throw lang::Exception(lang::Format("Dynamic asset handler needs a resource manager"));
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "Initializing dynamic asset handler...\n");
    // The image path is read from the environment at this moment; the handler is given that value.
    m_handler = new DynamicHandler(m_env.luaState(), m_env, *m_resources, m_env.getString("imagePath"));
    m_env.setTable(name, *m_handler);
}

DynamicHandler* DynamicAssets::handler() const { return m_handler.get(); }
