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
    registerMethod("loadLevel", this, &GameLua::loadLevel);
    registerMethod("saveLevel", this, &GameLua::saveLevel);
    registerMethod("saveLuaFile", &m_files, &ScriptFiles::saveLuaFile);
    registerMethod("createDirectory", &m_files, &ScriptFiles::createDirectory);
    registerMethod("checkDirectory", &m_files, &ScriptFiles::checkDirectory);
    registerMethod("loadLuaFile", &m_files, &ScriptFiles::loadLuaFile);
    registerLuaMethod("loadLuaFileToObject", &m_files, &ScriptFiles::loadLuaFileToObject);
    registerMethod("checkForLuaFile", &m_files, &ScriptFiles::checkForLuaFile);
}

void GameLua::registerObjectNatives()
{
    registerMethod("createBox", this, &GameLua::createBoxLua);
    registerMethod("createCircle", this, &GameLua::createCircleLua);
    registerMethod("resizeCircle", this, &GameLua::resizeCircle);
    registerMethod("createPolygon", this, &GameLua::createPolygonLua);
    registerMethod("setColliderType", this, &GameLua::setColliderType);
    registerLuaMethod("applyImpulse", this, &GameLua::applyImpulse);
    registerMethod("applyForceNative", this, &GameLua::applyForce);
    registerMethod("setPosition", this, &GameLua::setPosition);
    registerMethod("setRotation", this, &GameLua::setRotation);
    registerMethod("setVelocity", this, &GameLua::setVelocity);
    registerMethod("setAngularVelocity", this, &GameLua::setAngularVelocity);
    registerMethod("setLinearDamping", this, &GameLua::setLinearDamping);
    registerMethod("setFriction", this, &GameLua::setFriction);
    registerMethod("setRestitution", this, &GameLua::setRestitution);
    registerMethod("setDensity", this, &GameLua::setDensity);
    registerMethod("setPhysicsSimulationScale", this, &GameLua::setPhysicsSimulationScale);
    registerMethod("setPhysicsEnabled", this, &GameLua::setPhysicsEnabled);
    registerMethod("isPhysicsEnabled", this, &GameLua::isPhysicsEnabled);
    registerMethod("removeObject", this, &GameLua::removeObject);
    registerMethod("setSleeping", this, &GameLua::setSleeping);
    registerMethod("setObjectParameter", this, &GameLua::setObjectParameter);
    registerMethod("setScale", this, &GameLua::setScale);
    registerMethod("setLevelLimits", this, &GameLua::setLevelLimits);
    registerMethod("setWorldGravity", this, &GameLua::setWorldGravity);
    registerLuaMethod("getAngle", this, &GameLua::getAngle);
    registerLuaMethod("getWorldPoint", this, &GameLua::getWorldPoint);
    registerLuaMethod("getLocalPoint", this, &GameLua::getLocalPoint);
    registerLuaMethod("getVelocity", this, &GameLua::getVelocity);
    registerMethod("setMaxTranslation", this, &GameLua::setMaxTranslation);
}

void GameLua::registerJointNatives()
{
    registerLuaMethod("createJoint", this, &GameLua::createJointLua);
    registerLuaMethod("setJointParameters", this, &GameLua::setJointParameters);
    registerMethod("checkJointLimits", this, &GameLua::checkJointLimits);
    registerMethod("destroyJoint", this, &GameLua::destroyJointLua);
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
