#pragma once

#include <cstdint>

namespace lua
{
class LuaState;
}

// The game timer of the scripts: whole seconds since resetTimer, less the
// time spent in closed pauses. Owns its start, its open pause and the paused
// total, all in milliseconds of lang::System::currentTimeMillis.
class GameTimer
{
public:
    // Native "resetTimer": the game timer counts from now.
    void resetTimer();
    // Raw native "getGameTimer": whole seconds since resetTimer, rounded to
    // the nearest second; pushes one number.
    int getGameTimer(lua::LuaState* state);
    void startTimerPause();
    void stopTimerPause();
    // (now + 500 - start - pausedTotal) / 1000 in 64-bit integer arithmetic,
    // truncated toward zero.
    static int64_t timerSeconds(int64_t now, int64_t start, int64_t pausedTotal);

private:
    int64_t m_timerStart = 0;
    int64_t m_timerPauseStart = 0;
    int64_t m_timerPausedTotal = 0;
};
