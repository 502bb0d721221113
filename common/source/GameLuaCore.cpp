#include "GameLua.h"

#include "framework/App.h"
#include "lang/System.h"
#include "lang/log.h"
#include "lua/LuaException.h"

void GameLua::checkScriptFunction(const char* name) const
{
    // Lua's own message for calling nil does not say what was called.
    if (isNil(name))
        throw lua::LuaException(lang::Format("Script function {0} is not defined", name));
}

void GameLua::resetTimer()
{
    m_timerStart = lang::System::currentTimeMillis();
    m_timerPauseStart = 0;
    m_timerPausedTotal = 0;
}

int64_t GameLua::timerSeconds(int64_t now, int64_t start, int64_t pausedTotal)
{
    // Adding half a second first rounds non-negative times to the nearest
    // second; C++ division truncates toward zero.
    return (now + 500 - start - pausedTotal) / 1000;
}

int GameLua::getGameTimer(lua::LuaState* state)
{
    // A pause still open is not subtracted.
    state->pushNumber(float(timerSeconds(lang::System::currentTimeMillis(), m_timerStart, m_timerPausedTotal)));
    return 1;
}

void GameLua::startTimerPause()
{
    if (m_timerPauseStart == 0)
        m_timerPauseStart = lang::System::currentTimeMillis();
}

void GameLua::stopTimerPause()
{
    if (m_timerPauseStart > 0) {
        m_timerPausedTotal += lang::System::currentTimeMillis() - m_timerPauseStart;
        m_timerPauseStart = 0;
    }
}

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
