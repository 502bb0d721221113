/*
 * Text flows from the platform input into the scripts' table: activate registers this object as
 * the input's observer and publishes the starting text, and each later change comes back through
 * inputChanged to the same updateLuaInput.
 */
#include "platform/DebugConsole.h"

#include "lang/log.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "pf/TextInput.h"

DebugConsole::DebugConsole(lua::LuaObject& env) : m_textInput(new pf::TextInput()), m_env(env) {}

// The input was given this object as its observer, so it is stopped before the object goes.
DebugConsole::~DebugConsole() { m_textInput->deactivate(); }

void DebugConsole::activate(const std::string& text)
{
    m_textInput->activate(text, this);
    updateLuaInput(m_textInput->input());
}

void DebugConsole::deactivate() { m_textInput->deactivate(); }

bool DebugConsole::acceptInput(const std::string&, unsigned short) { return true; }

void DebugConsole::inputChanged(const std::string& text) { updateLuaInput(text); }

void DebugConsole::updateLuaInput(const std::string& text)
{
    m_env.getTable("DebugConsole").setString("g_debugconsole_text", text);
}

std::string DebugConsole::getInput() const { return m_textInput->isActive() ? m_textInput->input() : std::string(); }

void DebugConsole::printGlobals()
{
    lua_State* L = m_env.luaState()->getLuaState();
    lua::LuaStackRestore restore(L);
    lua::LuaState::pushTable(L, &m_env);
    // An absolute index, as the keys and values pushed during the walk would shift a relative one.
    const int at = lua_gettop(L);
    lua_pushnil(L);
    while (lua::LuaState::nextEntry(L, at)) {
        if (lua_type(L, -1) != LUA_TFUNCTION) {
            // The key's type is tested first because lua_tostring would turn a number key into a
            // string in place and upset the walk.
            if (lua_type(L, -2) == LUA_TSTRING)
                lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "Name: %s\n",
                               lua_tostring(L, -2));
            else if (lua_type(L, -2) == LUA_TNUMBER)
                lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "Number: %f\n",
                               double(lua_tonumber(L, -2)));
        }
        lua_pop(L, 1);
    }
}
