#include "core/GameTimer.h"

#include "lang/System.h"
#include "lua/LuaState.h"

void GameTimer::resetTimer()
{
    m_timerStart = lang::System::currentTimeMillis();
    m_timerPauseStart = 0;
    m_timerPausedTotal = 0;
}

int64_t GameTimer::timerSeconds(int64_t now, int64_t start, int64_t pausedTotal)
{
    // Adding half a second first rounds non-negative times to the nearest
    // second; C++ division truncates toward zero.
    return (now + 500 - start - pausedTotal) / 1000;
}

int GameTimer::getGameTimer(lua::LuaState* state)
{
    // A pause still open is not subtracted.
    state->pushNumber(float(timerSeconds(lang::System::currentTimeMillis(), m_timerStart, m_timerPausedTotal)));
    return 1;
}

void GameTimer::startTimerPause()
{
    if (m_timerPauseStart == 0)
        m_timerPauseStart = lang::System::currentTimeMillis();
}

void GameTimer::stopTimerPause()
{
    if (m_timerPauseStart > 0) {
        m_timerPausedTotal += lang::System::currentTimeMillis() - m_timerPauseStart;
        m_timerPauseStart = 0;
    }
}
