// The natives of every concern, registered into the host's table in one
// place, concern by concern, before the game script runs.
#include "GameLua.h"

void GameLua::registerNatives()
{
    registerCoreNatives();
    registerFileNatives();
    registerObjectNatives();
    registerJointNatives();
    registerParticleNatives();
    registerThemeNatives();
    registerUITextNatives();
    registerSceneNatives();
    registerPlatformNatives();
    m_scene.initDrawing();
}

void GameLua::registerCoreNatives()
{
    registerMethod("resetTimer", this, &GameLua::resetTimer);
    registerLuaMethod("getGameTimer", this, &GameLua::getGameTimer);
    registerMethod("requestExit", this, &GameLua::requestExit);
    registerMethod("print", this, &GameLua::print);
    registerMethod("setUpdating", this, &GameLua::setUpdating);
}

void GameLua::registerFileNatives()
{
    registerMethod("loadParticleFile", this, &GameLua::loadParticleFile);
    registerMethod("loadLevel", this, &GameLua::loadLevel);
    registerMethod("saveLevel", this, &GameLua::saveLevel);
    registerMethod("saveLuaFile", this, &GameLua::saveLuaFile);
    registerMethod("createDirectory", this, &GameLua::createDirectory);
    registerMethod("checkDirectory", this, &GameLua::checkDirectory);
    registerMethod("loadLuaFile", this, &GameLua::loadLuaFile);
    registerLuaMethod("loadLuaFileToObject", this, &GameLua::loadLuaFileToObject);
    registerMethod("checkForLuaFile", this, &GameLua::checkForLuaFile);
}

void GameLua::registerObjectNatives()
{
    registerMethod("createBox", &m_gameObjects, &GameObjects::createBoxLua);
    registerMethod("createCircle", &m_gameObjects, &GameObjects::createCircleLua);
    registerMethod("resizeCircle", &m_gameObjects, &GameObjects::resizeCircle);
    registerMethod("createPolygon", &m_gameObjects, &GameObjects::createPolygonLua);
    registerMethod("setColliderType", &m_gameObjects, &GameObjects::setColliderType);
    registerLuaMethod("applyImpulse", &m_gameObjects, &GameObjects::applyImpulse);
    registerMethod("applyForceNative", &m_gameObjects, &GameObjects::applyForce);
    registerMethod("setPosition", &m_gameObjects, &GameObjects::setPosition);
    registerMethod("setRotation", &m_gameObjects, &GameObjects::setRotation);
    registerMethod("setVelocity", &m_gameObjects, &GameObjects::setVelocity);
    registerMethod("setAngularVelocity", &m_gameObjects, &GameObjects::setAngularVelocity);
    registerMethod("setLinearDamping", &m_gameObjects, &GameObjects::setLinearDamping);
    registerMethod("setFriction", &m_gameObjects, &GameObjects::setFriction);
    registerMethod("setRestitution", &m_gameObjects, &GameObjects::setRestitution);
    registerMethod("setDensity", &m_gameObjects, &GameObjects::setDensity);
    registerMethod("setPhysicsSimulationScale", &m_gameObjects, &GameObjects::setPhysicsSimulationScale);
    registerMethod("setPhysicsEnabled", &m_gameObjects, &GameObjects::setPhysicsEnabled);
    registerMethod("isPhysicsEnabled", &m_gameObjects, &GameObjects::isPhysicsEnabled);
    registerMethod("removeObject", &m_gameObjects, &GameObjects::removeObject);
    registerMethod("setSleeping", &m_gameObjects, &GameObjects::setSleeping);
    registerMethod("setObjectParameter", &m_gameObjects, &GameObjects::setObjectParameter);
    registerMethod("setScale", &m_gameObjects, &GameObjects::setScale);
    registerMethod("setLevelLimits", &m_gameObjects, &GameObjects::setLevelLimits);
    registerMethod("setWorldGravity", &m_gameObjects, &GameObjects::setWorldGravity);
    registerLuaMethod("getAngle", &m_gameObjects, &GameObjects::getAngle);
    registerLuaMethod("getWorldPoint", &m_gameObjects, &GameObjects::getWorldPoint);
    registerLuaMethod("getLocalPoint", &m_gameObjects, &GameObjects::getLocalPoint);
    registerLuaMethod("getVelocity", &m_gameObjects, &GameObjects::getVelocity);
    registerMethod("setMaxTranslation", &m_gameObjects, &GameObjects::setMaxTranslation);
}

void GameLua::registerJointNatives()
{
    registerLuaMethod("createJoint", &m_joints, &Joints::createJointLua);
    registerLuaMethod("setJointParameters", &m_joints, &Joints::setJointParameters);
    registerMethod("checkJointLimits", &m_joints, &Joints::checkJointLimits);
    registerMethod("destroyJoint", &m_joints, &Joints::destroyJointLua);
}

void GameLua::registerParticleNatives()
{
    registerMethod("clearParticles", &m_particles, &ParticlesBinding::clearParticles);
    registerMethod("drawParticlesNative", &m_particles, &ParticlesBinding::drawParticles);
    registerMethod("drawLevelParticlesNative", &m_particles, &ParticlesBinding::drawLevelParticles);
    registerMethod("drawMenuParticlesInAdvance", &m_particles, &ParticlesBinding::drawMenuParticlesInAdvance);
}

void GameLua::registerThemeNatives()
{
    registerMethod("setTheme", &m_theme, &Theme::setTheme);
    registerMethod("drawBackgroundNative", &m_theme, &Theme::drawBackgroundNative);
    registerMethod("drawLayer", &m_theme, &Theme::drawLayer);
    registerMethod("drawForegroundNative", &m_theme, &Theme::drawForegroundNative);
    registerMethod("createThemeSprite", &m_theme, &Theme::createThemeSprite);
    registerMethod("removeThemeSprite", &m_theme, &Theme::removeThemeSprite);
    registerMethod("modifyThemeSprite", &m_theme, &Theme::modifyThemeSprite);
    registerMethod("setThemeRectColour", &m_theme, &Theme::setThemeRectColour);
    registerMethod("setThemeForegroundOffsetY", &m_theme, &Theme::setThemeForegroundOffsetY);
}

void GameLua::registerUITextNatives()
{
    registerMethod("clipText", &m_uiText, &UIText::clipText);
    registerLuaMethod("drawBoxNative", &m_uiText, &UIText::drawBox);
    registerLuaMethod("drawUITextNative", &m_uiText, &UIText::drawUIText);
}

void GameLua::registerSceneNatives()
{
    registerMethod("setBGColor", &m_scene, &SceneDrawing::setBGColor);
    registerMethod("setTopLeft", &m_scene, &SceneDrawing::setTopLeft);
    registerMethod("setWorldScale", &m_scene, &SceneDrawing::setWorldScale);
    registerMethod("setEditing", &m_scene, &SceneDrawing::setEditing);
    registerMethod("drawRect", &m_scene, &SceneDrawing::drawRect);
    registerMethod("drawTexturedRect", &m_scene, &SceneDrawing::drawTexturedRect);
    registerLuaMethod("setRenderState", &m_scene, &SceneDrawing::setRenderState);
    registerMethod("setAlpha", &m_scene, &SceneDrawing::setAlpha);
    registerMethod("drawGameNative", &m_scene, &SceneDrawing::drawGame);
    registerMethod("setSprite", &m_scene, &SceneDrawing::setSprite);
    registerMethod("setRollingSound", &m_scene, &SceneDrawing::setRollingSound);
    registerMethod("setTexture", &m_scene, &SceneDrawing::setTexture);
    registerMethod("drawLine2D", &m_scene, &SceneDrawing::drawLine2D);
    registerMethod("drawRectLines", &m_scene, &SceneDrawing::drawRectLines);
    registerMethod("drawSlingScopeNative", &m_scene, &SceneDrawing::drawSlingScope);
    registerMethod("drawRubberband", &m_scene, &SceneDrawing::drawRubberband);
    registerMethod("startNewTrajectory", &m_scene.trajectories(), &Trajectories::startNewTrajectory);
    registerMethod("addToTrajectory", &m_scene.trajectories(), &Trajectories::addToTrajectory);
    registerMethod("addPuffToTrajectory", &m_scene.trajectories(), &Trajectories::addPuffToTrajectory);
    registerMethod("captureScreen", &m_scene, &SceneDrawing::captureScreen);
}

void GameLua::registerPlatformNatives()
{
    registerMethod("createDynamicHandler", this, &GameLua::createDynamicHandler);

    registerLuaMethod("getOnlineCheckStatus", this, &GameLua::getOnlineCheckStatus);
    registerMethod("checkLevelAvailabilityOnline", this, &GameLua::checkLevelAvailabilityOnline);
    registerMethod("getCurrentTime", this, &GameLua::getCurrentTime);
    registerLuaMethod("getTimeDifference", this, &GameLua::getTimeDifference);
    registerLuaMethod("getTimeDifferenceInSeconds", this, &GameLua::getTimeDifferenceInSeconds);
    registerMethod("goToTaskSwitcherLua", this, &GameLua::goToTaskSwitcherLua);
    registerMethod("setGameOn", this, &GameLua::setGameOn);
    registerMethod("postHighscore", this, &GameLua::postHighscore);
    registerMethod("unlockAchievement", this, &GameLua::unlockAchievement);
    registerMethod("setAccelerometerActive", this, &GameLua::setAccelerometerActive);
    registerMethod("getCurrentLocale", this, &GameLua::getCurrentLocale);
    registerMethod("initGameCenter", this, &GameLua::initGameCenter);
    registerMethod("getLeaderboardScoresForPlayers", this, &GameLua::getLeaderboardScoresForPlayers);
    registerMethod("getLeaderboardScoresForRange", this, &GameLua::getLeaderboardScoresForRange);
    registerMethod("showLeaderboards", this, &GameLua::showLeaderboards);
    registerMethod("showAchievements", this, &GameLua::showAchievements);
    registerMethod("native_requestBannerAd", this, &GameLua::requestBannerAd);
    registerMethod("native_showBannerAd", this, &GameLua::showBannerAd);
    registerMethod("native_hideBannerAd", this, &GameLua::hideBannerAd);
    registerMethod("native_requestExpandableAd", this, &GameLua::requestExpandableAd);
    registerMethod("native_showExpandableAd", this, &GameLua::showExpandableAd);
    registerMethod("native_hideExpandableAd", this, &GameLua::hideExpandableAd);
    registerMethod("native_requestInterstitialAd", this, &GameLua::requestInterstitialAd);
    registerMethod("native_showInterstitialAd", this, &GameLua::showInterstitialAd);
    registerMethod("iapBuyItem", this, &GameLua::buyItem);
    registerMethod("iapInitItemPurchase", this, &GameLua::initItemPurchase);
    registerMethod("iapGetItemCount", this, &GameLua::getAvailableItemCount);
    registerMethod("iapGetItemAt", this, &GameLua::getItemAt);
    registerMethod("iapSetItemDescription", this, &GameLua::setItemDescription);
    registerMethod("iapRestoreItems", this, &GameLua::restoreItems);
    registerMethod("iapIsAllowed", this, &GameLua::isIapAllowed);
    registerMethod("getPurchaseHistory", this, &GameLua::getPurchaseHistory);
    registerMethod("isPurchaseHistoryImplemented", this, &GameLua::isPurchaseHistoryImplemented);
    registerMethod("activateDebugConsole", this, &GameLua::activateDebugConsole);
    registerMethod("deactivateDebugConsole", this, &GameLua::deactivateDebugConsole);
    registerMethod("checkInstalledAppsOnline", this, &GameLua::checkInstalledApps);
    registerMethod("checkInstalledAppsOffline", this, &GameLua::checkInstalledAppsOffline);
    registerMethod("addNotificationAfter", this, &GameLua::addNotificationAfter);
    registerMethod("removeNotification", this, &GameLua::removeNotification);
    registerMethod("removeAllNotifications", this, &GameLua::removeAllNotifications);
    registerMethod("setNotificationCallback", this, &GameLua::setNotificationCallback);
    registerMethod("openProgram", this, &GameLua::openProgram);
    registerMethod("canOpenProgram", this, &GameLua::canOpenProgram);
    registerMethod("getOSName", this, &GameLua::getOSName);
    registerMethod("getOSVersion", this, &GameLua::getOSVersion);
    registerMethod("getModel", this, &GameLua::getModel);
    registerMethod("getManufacturer", this, &GameLua::getManufacturer);
    registerMethod("printGlobals", this, &GameLua::printGlobals);
    registerMethod("playVideo", this, &GameLua::playVideo);
    registerMethod("setChannelCountLimit", this, &GameLua::setChannelCountLimit);
    registerMethod("checkForUpdates", this, &GameLua::checkForUpdates);
    registerMethod("callVersionUpdater", this, &GameLua::callVersionUpdater);
    registerMethod("captureMouse", this, &GameLua::captureMouse);
    registerMethod("isMouseCaptured", this, &GameLua::isMouseCaptured);
    registerMethod("setFullScreenMode", this, &GameLua::setFullScreenMode);
    registerMethod("setResolution", this, &GameLua::setResolution);
    registerMethod("isInFullScreenMode", this, &GameLua::isInFullScreenMode);
    registerMethod("getClipboardText", this, &GameLua::getClipboardText);
    registerMethod("setMousePosition", this, &GameLua::setMousePosition);
    registerMethod("enableMotion", this, &GameLua::enableMotion);
    registerMethod("isMotionEnabled", this, &GameLua::isMotionEnabled);
    registerMethod("checkMainMenuAd", this, &GameLua::checkMainMenuAd);
    registerMethod("checkGameCompletionUpsell", this, &GameLua::checkGameCompletionUpsell);
    registerMethod("exportLuaTableAsJSON", this, &GameLua::exportLuaTableAsJSON);
    registerMethod("importJSONToLuaTable", this, &GameLua::importJSONToLuaTable);
    registerMethod("registerStoreStatusListener", this, &GameLua::registerStoreStatusListener);
}
