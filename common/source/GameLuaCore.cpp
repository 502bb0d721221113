#include "GameLua.h"

#include "framework/App.h"
#include "lang/log.h"
#include "lua/LuaException.h"

void GameLua::requestExit()
{
    m_app->quit(0);
}

void GameLua::print(std::string text)
{
    // No source file: the standard-output sink prints the bare text. The text
    // goes in as an argument, never as the format.
    lang::log::log("", nullptr, nullptr, 0, lang::log::INFO, "%s", text.c_str());
}

void GameLua::setUpdating(bool on)
{
    m_updating = on;
}
