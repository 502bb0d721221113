#pragma once

#include "framework/App.h"
#include "lang/Ptr.h"

#include <memory>
#include <string>
#include <vector>

class GameLua;

namespace flurry
{
class Flurry;
class FlurryLuaInterface;
}
namespace game
{
class LuaResources;
}
namespace gr
{
class Context;
class Shader;
}
namespace lua
{
class LuaState;
}

// The rendering context's orientation (gr::Context::OrientationType), kept by
// the constructor and orientationChanged().
extern int gCurrentOrientation;

// The game's application object: runs the game's start-up (the constructor),
// brackets the script host's frame (scene, clear, present, capture), turns raw
// input into the tables the scripts read (key tables, cursor, two-finger
// gestures, eased wheel zoom) and applies the volume keys. Owns the Lua state,
// the resource interface `res`, the script host and the analytics facade.
//
// GameApp.cpp holds start-up, shutdown and activation, GameAppInput.cpp the
// frame and the input handling.
class GameApp : public framework::App
{
public:
    enum MultiTouchState
    {
        MULTITOUCH_IDLE = 0,
        MULTITOUCH_TWO_DOWN = 1,
        MULTITOUCH_SWEEP_X = 2,
        MULTITOUCH_SWEEP_Y = 3,
        MULTITOUCH_ZOOM = 4,
        MULTITOUCH_WAIT_RELEASE = 5
    };

    // The start-up sequence; framework::configure must have run. Any
    // exception leaves with everything built so far released.
    GameApp(gr::Context* context, framework::OSInterface* os);
    // Ends the analytics session and releases the members; the script host's
    // destruction saves the settings and play data.
    ~GameApp() override;

    void update(float dt, gr::Context* context, int flags) override;
    void keyDown(KeyType key) override;
    void keyUp(KeyType key) override;
    void orientationChanged() override;
    void resolutionChanged() override;
    void mouseMove(int x, int y) override;
    void mouseWheel(int delta) override;
    void activate(bool active) override;
    bool activateAudio(bool active) override;
    bool safeToQuit() const override;

    GameLua* getGameLua() const { return m_gameLua; }

    void changeMultitouchState(MultiTouchState state);
    void updateMultitouchState(float dt);
    MultiTouchState multitouchState() const { return m_multitouchState; }

    float zoom() const { return m_zoom; }
    float lastWheelZoom() const { return m_lastWheelZoom; }
    // The world scale of the scene drawing sets both zoom values at once.
    void setZoom(float zoom);
    bool isWheelEasing() const { return m_wheelEaseElapsed > -1.0f; }
    float wheelEaseTarget() const { return m_wheelEaseTarget; }
    bool isAudioActive() const { return m_audioActive; }

    // One volume key step: v + delta, not below 0 and not above 1.
    static float stepVolume(float volume, float delta);
    // The zoom a wheel step aims at: steps of 0.1 below zoom 1 and 0.2 from
    // it, a twentieth of that with SHIFT, clamped to 0.01..100.
    static float wheelTarget(float zoom, int delta, bool fine);

private:
    void applyWheelEase(float dt);
    void publishKeys();
    void applyVolumeKeys();
    void applyVolumeKey(float delta);
    void startSweep(MultiTouchState axis);
    void updateSweep(int n, float dt);
    bool scriptsHoldSelection() const;

    MultiTouchState m_multitouchState;
    MultiTouchState m_previousMultitouchState;
    gr::Context* m_context;
    bool m_fullscreen;
    float m_zoom;
    float m_wheelEaseStart;
    float m_wheelEaseTarget;
    float m_wheelEaseElapsed;
    float m_wheelEaseDuration;
    int m_lastTouch[4];
    int m_sweepDistanceX;
    float m_sweepTimeX;
    int m_sweepDistanceY;
    float m_sweepTimeY;
    float m_sweepSpeed;
    float m_gestureStart[4];
    float m_pinchStartDistance;
    float m_gestureStartZoom;
    float m_lastWheelZoom;
    bool m_audioActive;

    // Declared in the order that lets a failed start-up release them in
    // reverse: the Lua state outlives everything that holds its tables.
    lang::Ptr<lua::LuaState> m_luaState;
    lang::Ptr<GameLua> m_gameLua;
    lang::Ptr<game::LuaResources> m_resources;
    std::vector<lang::Ptr<gr::Shader>> m_shaders;
    std::unique_ptr<flurry::Flurry> m_flurry;
    std::unique_ptr<flurry::FlurryLuaInterface> m_flurryLua;

    bool m_pressed[KEY_COUNT];
    bool m_released[KEY_COUNT];
};
