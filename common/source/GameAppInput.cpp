/*
 * Runs the frame and turns raw input into what the scripts read. Key events and wheel turns arrive
 * between frames and leave flags and targets behind; update() then advances the two-finger
 * gesture, the wheel ease, the key tables and the volume keys, before the script host updates and
 * draws. The gesture goes from idle through two fingers down to a sweep or a zoom, and returns to
 * idle once the fingers are lifted. Pinch and wheel ease share m_zoom, and the ease is applied
 * second, so it wins when both are active.
 */
#include "GameApp.h"

#include "GameLua.h"
#include "framework/OSInterface.h"
#include "game/LuaResources.h"
#include "gr/Context.h"
#include "lang/Exception.h"
#include "lang/log.h"

#include <algorithm>
#include <cmath>

namespace
{

const float MIN_ZOOM = 0.01f;
const float MAX_ZOOM = 100.0f;
const float WHEEL_EASE_SECONDS = 0.5f;
// A sweep's speed is measured over windows that restart every half second.
const float SWEEP_WINDOW_SECONDS = 0.5f;
// Both fingers must have moved this far before a gesture is recognised.
const float GESTURE_SLOP_PIXELS = 5.0f;

float clampZoom(float zoom)
{
    return std::min(MAX_ZOOM, std::max(MIN_ZOOM, zoom));
}

// Rounding can push a product of unit vectors a hair past +-1.
float clampUnit(float v)
{
    return std::min(1.0f, std::max(-1.0f, v));
}

// True within about 26 degrees of an axis, in either direction. Both components of a unit vector
// cannot pass at once, since 0.81 + 0.81 exceeds 1. The outer limits are why callers clamp the
// value first.
bool nearAxis(float component)
{
    return (component >= 0.9f && component <= 1.0f) || (component >= -1.0f && component <= -0.9f);
}

float distance(float x1, float y1, float x2, float y2)
{
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

} // namespace

// Steps that overshoot stop at the ends: 0.95 + 0.1 gives 1, and 0.05 - 0.1 gives 0.
float GameApp::stepVolume(float volume, float delta)
{
    const float v = volume + delta;
    return v < 0.0f ? 0.0f : std::min(1.0f, v);
}

// The step size follows the zoom at the start, not the one reached: from 0.9 one step up gives
// 1.0, from 1.0 one step down gives 0.8. With fine set, 1.0 goes up to 1.01.
float GameApp::wheelTarget(float zoom, int delta, bool fine)
{
    float step = zoom < 1.0f ? 0.1f : 0.2f;
    if (fine)
        step *= 0.05f;
    return clampZoom(zoom + step * float(delta));
}

// An ease in progress is not ended here: the next applyWheelEase() computes m_zoom from its own
// start and target again.
void GameApp::setZoom(float zoom)
{
    m_zoom = zoom;
    m_lastWheelZoom = zoom;
}

void GameApp::update(float dt, gr::Context* context, int flags)
{
    (void)context;
    (void)flags;
    // Gestures are made with two fingers; a third cancels the touches before the gesture code
    // counts them.
    if (touches().size() >= 3)
        framework::App::touchCancel();
    // The order counts: applyVolumeKeys() reads the table that publishKeys() has just filled, and
    // the scripts should see this frame's zoom and keys when the host updates below.
    updateMultitouchState(dt);
    applyWheelEase(dt);
    publishKeys();
    applyVolumeKeys();

    // The scene object brackets the drawing and ends with this block, before present(). While the
    // host is not updating nothing is cleared or drawn, yet the frame is still presented.
    if (m_gameLua->isUpdating()) {
        gr::Context::RenderScene scene(m_context);
        m_context->clear(m_gameLua->getBGColor(), true, true, true);
        m_gameLua->update(dt);
    }

    // The frame stays readable after it is shown only when asked before.
    if (m_gameLua->scene().captureRequested())
        m_context->requestFrameCapture();
    m_context->present();
    if (m_gameLua->scene().captureRequested()) {
        // The name is copied and the request cleared before the attempt, so a failing capture is
        // logged once and not repeated every frame.
        const std::string file = m_gameLua->scene().captureFileName();
        m_gameLua->scene().clearCaptureRequest();
        try {
            m_context->capture(file);
        } catch (const lang::Exception& e) {
            lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "Screen capture to %s failed: %s",
                           file.c_str(), e.what());
        }
    }
    m_context->statistics.reset();
    // mouseWheel() raises this between frames; lowering it after the host's update lets the
    // scripts see a turn for one frame.
    m_gameLua->cursor().setBoolean("wheelTriggered", false);
}

// Cubic ease-out: u runs from -1 to 0, so the factor u^3 + 1 rises quickly from 0 and settles at
// 1. From 1.0 to 1.2, after 0.25 of 0.5 seconds, u is -0.5, the factor 0.875 and the zoom 1.175.
void GameApp::applyWheelEase(float dt)
{
    if (m_wheelEaseElapsed <= -1.0f)
        return;
    m_wheelEaseElapsed += dt;
    const float u = m_wheelEaseElapsed / m_wheelEaseDuration - 1.0f;
    m_zoom = m_wheelEaseStart + (m_wheelEaseTarget - m_wheelEaseStart) * (u * u * u + 1.0f);
    // Past the end u would turn positive and overshoot, so the zoom snaps to the target and the
    // ease is marked as over.
    if (m_wheelEaseElapsed > m_wheelEaseDuration) {
        m_wheelEaseElapsed = -1.0f;
        m_zoom = m_wheelEaseTarget;
    }
    m_zoom = clampZoom(m_zoom);
}

// Press and release flags are cleared once published, so each shows for one frame. A key tapped
// between two frames still appears as both pressed and released, even if it is no longer held.
void GameApp::publishKeys()
{
    for (int code = 0; code < KEY_COUNT; ++code) {
        const char* name = framework::s_keysz[code];
        m_gameLua->keyPressed().setBoolean(name, m_pressed[code]);
        m_gameLua->keyReleased().setBoolean(name, m_released[code]);
        m_gameLua->keyHold().setBoolean(name, isKeyDown(KeyType(code)));
        m_pressed[code] = false;
        m_released[code] = false;
    }
}

void GameApp::applyVolumeKeys()
{
    // The new volume is also the player's setting; without a settings table
    // there is nowhere to keep it, so the keys do nothing.
    if (!m_gameLua->isTable("settings"))
        return;
    lua::LuaTable& pressed = m_gameLua->keyPressed();
    // Two keys for the same direction in one frame make one step, not two.
    if (pressed.getBoolean("VOLUME_UP") || pressed.getBoolean("ADD"))
        applyVolumeKey(0.1f);
    if (pressed.getBoolean("VOLUME_DOWN") || pressed.getBoolean("SUBTRACT"))
        applyVolumeKey(-0.1f);
}

// Steps from the volume in use, not from the stored setting, and then writes the result to both.
void GameApp::applyVolumeKey(float delta)
{
    const float volume = stepVolume(m_resources->getMasterVolume(), delta);
    m_resources->setMasterVolume(volume);
    m_gameLua->getTable("settings").setNumber("volume", volume);
}

// The key indexes the array directly, so it must lie from 0 to KEY_COUNT - 1.
void GameApp::keyDown(KeyType key)
{
    m_pressed[key] = true;
}

void GameApp::keyUp(KeyType key)
{
    m_released[key] = true;
}

void GameApp::mouseMove(int x, int y)
{
    if (!m_gameLua)
        return;
    m_gameLua->cursor().setNumber("x", float(x));
    m_gameLua->cursor().setNumber("y", float(y));
}

// Unless Control is held or the scripts use gesture controls, a turn starts a new ease from the
// zoom shown at that moment. A second turn halfway therefore aims from there: at 1.1 on the way to
// 1.2 the new target is 1.3. The cursor fields are set in either case.
void GameApp::mouseWheel(int delta)
{
    const bool gestures =
        m_gameLua->isBoolean("g_usingGestureControls") && m_gameLua->getBoolean("g_usingGestureControls");
    if (!isKeyDown(KEY_CONTROL) && !gestures) {
        m_lastWheelZoom = m_zoom;
        m_wheelEaseTarget = wheelTarget(m_zoom, delta, isKeyDown(KEY_SHIFT));
        m_wheelEaseStart = m_zoom;
        m_wheelEaseElapsed = 0.0f;
        m_wheelEaseDuration = WHEEL_EASE_SECONDS;
    }
    m_gameLua->cursor().setNumber("wheel", float(delta));
    m_gameLua->cursor().setBoolean("wheelTriggered", true);
}

// Going idle discards the pinch distance; -1 fails the zoom state's test for a positive one.
void GameApp::changeMultitouchState(MultiTouchState state)
{
    m_previousMultitouchState = m_multitouchState;
    m_multitouchState = state;
    if (state == MULTITOUCH_IDLE)
        m_pinchStartDistance = -1.0f;
}

// While the scripts have this table no gesture starts, and one under way is sent to
// MULTITOUCH_WAIT_RELEASE.
bool GameApp::scriptsHoldSelection() const
{
    return m_gameLua->isTable("selectedVorp");
}

// Needs two touches. Their present positions become the reference, so the first offset reported
// does not include the movement spent on recognising the gesture.
void GameApp::startSweep(MultiTouchState axis)
{
    const framework::TouchEvent& t1 = touches()[0];
    const framework::TouchEvent& t2 = touches()[1];
    m_lastTouch[0] = t1.x;
    m_lastTouch[1] = t1.y;
    m_lastTouch[2] = t2.x;
    m_lastTouch[3] = t2.y;
    m_sweepDistanceX = m_sweepDistanceY = 0;
    m_sweepTimeX = m_sweepTimeY = 0.0f;
    m_gameLua->multitouchSweep().setString("sweepAxis", axis == MULTITOUCH_SWEEP_X ? "x" : "y");
    changeMultitouchState(axis);
}

void GameApp::updateSweep(int n, float dt)
{
    const bool alongX = m_multitouchState == MULTITOUCH_SWEEP_X;
    int& axisDistance = alongX ? m_sweepDistanceX : m_sweepDistanceY;
    float& axisTime = alongX ? m_sweepTimeX : m_sweepTimeY;
    lua::LuaTable& sweep = m_gameLua->multitouchSweep();

    if (scriptsHoldSelection()) {
        sweep.setBoolean("isSweeping", false);
        changeMultitouchState(MULTITOUCH_WAIT_RELEASE);
        return;
    }
    if (n == 2) {
        const framework::TouchEvent& t1 = touches()[0];
        const framework::TouchEvent& t2 = touches()[1];
        // Only the first finger's movement since the last frame drives the sweep.
        const int offsetX = t1.x - m_lastTouch[0];
        const int offsetY = t1.y - m_lastTouch[1];
        sweep.setNumber("sweepOffsetX", float(offsetX));
        sweep.setNumber("sweepOffsetY", float(offsetY));
        sweep.setNumber("sweepCurrentX", float(t1.x));
        sweep.setNumber("sweepCurrentY", float(t1.y));
        sweep.setBoolean("isSweeping", true);
        m_lastTouch[0] = t1.x;
        m_lastTouch[1] = t1.y;
        m_lastTouch[2] = t2.x;
        m_lastTouch[3] = t2.y;
        const int offset = alongX ? offsetX : offsetY;
        axisTime += dt;
        axisDistance += offset;
        // Restarting the window drops old movement, so the speed at release reflects the latest
        // part of the sweep.
        if (axisTime >= SWEEP_WINDOW_SECONDS) {
            axisTime = 0.0f;
            axisDistance = offset;
        }
        m_sweepSpeed = 0.0f;
        return;
    }
    // 60 pixels in 0.25 seconds give 240 pixels a second, signed by direction. The time can be
    // zero if a finger lifts right after the sweep or a window began; the speed is then 0.
    m_sweepSpeed = axisTime > 0.0f ? float(axisDistance) / axisTime : 0.0f;
    axisDistance = 0;
    axisTime = 0.0f;
    sweep.setNumber("sweepSpeed", m_sweepSpeed);
    sweep.setBoolean("isSweeping", false);
    changeMultitouchState(n == 0 ? MULTITOUCH_IDLE : MULTITOUCH_WAIT_RELEASE);
}

// Gestures count only in full screen; in a window the state is held at idle.
void GameApp::updateMultitouchState(float dt)
{
    framework::OSInterface* os = getOSInterface();
    m_fullscreen = os && os->isFullscreen();
    if (!m_fullscreen) {
        m_multitouchState = MULTITOUCH_IDLE;
        return;
    }
    const int n = int(touches().size());
    switch (m_multitouchState) {
    case MULTITOUCH_IDLE:
        if (n == 2 && !scriptsHoldSelection()) {
            const framework::TouchEvent& t1 = touches()[0];
            const framework::TouchEvent& t2 = touches()[1];
            m_gestureStart[0] = float(t1.x);
            m_gestureStart[1] = float(t1.y);
            m_gestureStart[2] = float(t2.x);
            m_gestureStart[3] = float(t2.y);
            m_pinchStartDistance = distance(m_gestureStart[0], m_gestureStart[1], m_gestureStart[2], m_gestureStart[3]);
            m_gestureStartZoom = m_zoom;
            changeMultitouchState(MULTITOUCH_TWO_DOWN);
        }
        break;
    case MULTITOUCH_TWO_DOWN: {
        if (n != 2 || scriptsHoldSelection()) {
            changeMultitouchState(MULTITOUCH_WAIT_RELEASE);
            break;
        }
        const framework::TouchEvent& t1 = touches()[0];
        const framework::TouchEvent& t2 = touches()[1];
        const float d1x = float(t1.x) - m_gestureStart[0], d1y = float(t1.y) - m_gestureStart[1];
        const float d2x = float(t2.x) - m_gestureStart[2], d2y = float(t2.y) - m_gestureStart[3];
        const float l1 = std::sqrt(d1x * d1x + d1y * d1y), l2 = std::sqrt(d2x * d2x + d2y * d2y);
        // Waiting until both fingers have moved also keeps the divisions by l1 and l2 below away
        // from zero.
        if (l1 <= GESTURE_SLOP_PIXELS || l2 <= GESTURE_SLOP_PIXELS)
            break;
        const float n1x = d1x / l1, n1y = d1y / l1;
        // Compares the two directions: near -1 the fingers move apart or together, near 1 side by
        // side. Moves of (-10, 0) and (8, 0) give -1, a pinch. Anything between stays in this
        // state and is judged again next frame.
        const float dot = clampUnit(n1x * (d2x / l2) + n1y * (d2y / l2));
        if (dot <= -0.9f) {
            // Measured anew here, so the first ratio is about 1 and the zoom does not jump by the
            // distance already moved.
            m_pinchStartDistance = distance(float(t1.x), float(t1.y), float(t2.x), float(t2.y));
            m_gameLua->multitouchZoom().setNumber("zoomCoolingTime", -1.0f);
            changeMultitouchState(MULTITOUCH_ZOOM);
        } else if (dot >= 0.9f) {
            // A parallel but diagonal movement matches neither axis and starts nothing yet.
            if (nearAxis(clampUnit(n1x)))
                startSweep(MULTITOUCH_SWEEP_X);
            else if (nearAxis(clampUnit(n1y)))
                startSweep(MULTITOUCH_SWEEP_Y);
        }
        break;
    }
    case MULTITOUCH_SWEEP_X:
    case MULTITOUCH_SWEEP_Y:
        updateSweep(n, dt);
        break;
    case MULTITOUCH_ZOOM:
        if (scriptsHoldSelection()) {
            changeMultitouchState(MULTITOUCH_WAIT_RELEASE);
        } else if (n == 2 && m_pinchStartDistance > 0.0f) {
            const framework::TouchEvent& t1 = touches()[0];
            const framework::TouchEvent& t2 = touches()[1];
            // Spreading the fingers from 200 to 300 pixels at a starting zoom of 0.8 gives 1.5 *
            // 0.8 = 1.2.
            m_zoom = distance(float(t1.x), float(t1.y), float(t2.x), float(t2.y)) / m_pinchStartDistance *
                     m_gestureStartZoom;
        } else if (n == 2) {
            // Fingers that started on one point give no ratio; hold the zoom.
        } else if (n == 0) {
            changeMultitouchState(MULTITOUCH_IDLE);
            m_gameLua->multitouchZoom().setNumber("zoomCoolingTime", 0.0f);
        } else {
            m_gameLua->multitouchZoom().setNumber("zoomCoolingTime", 0.0f);
            changeMultitouchState(MULTITOUCH_WAIT_RELEASE);
        }
        break;
    case MULTITOUCH_WAIT_RELEASE:
        // A finger left over from an ended gesture cannot start another; all must be lifted first.
        if (n == 0)
            changeMultitouchState(MULTITOUCH_IDLE);
        break;
    }
}
