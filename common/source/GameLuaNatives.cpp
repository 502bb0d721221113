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
    initSceneDrawing();
}

void GameLua::registerCoreNatives()
{
    registerMethod("resetTimer", &m_timer, &GameTimer::resetTimer);
    registerLuaMethod("getGameTimer", &m_timer, &GameTimer::getGameTimer);
    registerMethod("requestExit", this, &GameLua::requestExit);
    registerMethod("print", this, &GameLua::print);
    registerMethod("setUpdating", this, &GameLua::setUpdating);
}

void GameLua::registerFileNatives()
{
    registerMethod("loadParticleFile", &m_files, &ScriptFiles::loadParticleFile);
    registerMethod("loadLevel", &m_levels, &Levels::loadLevel);
    registerMethod("saveLevel", &m_levels, &Levels::saveLevel);
    registerMethod("saveLuaFile", &m_files, &ScriptFiles::saveLuaFile);
    registerMethod("createDirectory", &m_files, &ScriptFiles::createDirectory);
    registerMethod("checkDirectory", &m_files, &ScriptFiles::checkDirectory);
    registerMethod("loadLuaFile", &m_files, &ScriptFiles::loadLuaFile);
    registerLuaMethod("loadLuaFileToObject", &m_files, &ScriptFiles::loadLuaFileToObject);
    registerMethod("checkForLuaFile", &m_files, &ScriptFiles::checkForLuaFile);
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
    registerMethod("clearParticles", this, &GameLua::clearParticles);
    registerMethod("drawParticlesNative", this, &GameLua::drawParticles);
    registerMethod("drawLevelParticlesNative", this, &GameLua::drawLevelParticles);
    registerMethod("drawMenuParticlesInAdvance", this, &GameLua::drawMenuParticlesInAdvance);
}

void GameLua::registerThemeNatives()
{
    registerMethod("setTheme", this, &GameLua::setTheme);
    registerMethod("drawBackgroundNative", this, &GameLua::drawBackgroundNative);
    registerMethod("drawLayer", this, &GameLua::drawLayer);
    registerMethod("drawForegroundNative", this, &GameLua::drawForegroundNative);
    registerMethod("createThemeSprite", this, &GameLua::createThemeSprite);
    registerMethod("removeThemeSprite", this, &GameLua::removeThemeSprite);
    registerMethod("modifyThemeSprite", this, &GameLua::modifyThemeSprite);
    registerMethod("setThemeRectColour", this, &GameLua::setThemeRectColour);
    registerMethod("setThemeForegroundOffsetY", this, &GameLua::setThemeForegroundOffsetY);
}

void GameLua::registerUITextNatives()
{
    registerMethod("clipText", this, &GameLua::clipText);
    registerLuaMethod("drawBoxNative", this, &GameLua::drawBox);
    registerLuaMethod("drawUITextNative", this, &GameLua::drawUIText);
}

void GameLua::registerSceneNatives()
{
    registerMethod("setBGColor", this, &GameLua::setBGColor);
    registerMethod("setTopLeft", this, &GameLua::setTopLeft);
    registerMethod("setWorldScale", this, &GameLua::setWorldScale);
    registerMethod("setEditing", this, &GameLua::setEditing);
    registerMethod("drawRect", this, &GameLua::drawRect);
    registerMethod("drawTexturedRect", this, &GameLua::drawTexturedRect);
    registerLuaMethod("setRenderState", this, &GameLua::setRenderState);
    registerMethod("setAlpha", this, &GameLua::setAlpha);
    registerMethod("drawGameNative", this, &GameLua::drawGame);
    registerMethod("setSprite", this, &GameLua::setSprite);
    registerMethod("setRollingSound", this, &GameLua::setRollingSound);
    registerMethod("setTexture", this, &GameLua::setTexture);
    registerMethod("drawLine2D", this, &GameLua::drawLine2D);
    registerMethod("drawRectLines", this, &GameLua::drawRectLines);
    registerMethod("drawSlingScopeNative", this, &GameLua::drawSlingScope);
    registerMethod("drawRubberband", this, &GameLua::drawRubberband);
    registerMethod("startNewTrajectory", this, &GameLua::startNewTrajectory);
    registerMethod("addToTrajectory", this, &GameLua::addToTrajectory);
    registerMethod("addPuffToTrajectory", this, &GameLua::addPuffToTrajectory);
    registerMethod("captureScreen", this, &GameLua::captureScreen);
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
