#include "GameLua.h"

// The frame grows stage by stage with the subsystems it drives (audio
// restart, published values, physics steps, mirroring, theme and particles);
// the scripts' own frame is its core.
void GameLua::update(float dt)
{
    deliverInstalledApps();
    callScript("update", dt, dt);
}

void GameLua::clearCaptureRequest()
{
    m_captureRequested = false;
    m_captureFileName.clear();
}
