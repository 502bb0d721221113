// The natives of every concern, registered into the host's table in one
// place, concern by concern, before the game script runs.
#include "GameLua.h"

// Runs the nine group registrations one after another. A script can call a native only once the
// group that holds it has been registered, so a new group also needs its call in this list. An
// entry ties a script name to an object's address and a member function, which means the host and
// its parts must live for as long as scripts can still call in.
void GameLua::registerNatives()
{
    // No script name occurs in two groups, so the order of these calls does not decide which
    // binding a name ends up with. A new native should keep to that.
    registerCoreNatives();
    registerFileNatives();
    registerObjectNatives();
    registerJointNatives();
    registerParticleNatives();
    registerThemeNatives();
    registerUITextNatives();
    registerSceneNatives();
    registerPlatformNatives();
}

// Two forms of registration are used from here on. registerMethod takes member functions with
// ordinary parameters and results, such as print, which receives a std::string. registerLuaMethod
// is for functions that work on the Lua state themselves: like GameLua::getTimeDifference, they
// read their arguments from the stack, push their results and return how many they pushed. A
// function has to be registered with the form that fits its signature.
void GameLua::registerCoreNatives()
{
    // The timer is passed by address, so scripts act on the host's own timer and both timer
    // natives work on the same one.
    registerMethod("resetTimer", &m_timer, &GameTimer::resetTimer);
    registerLuaMethod("getGameTimer", &m_timer, &GameTimer::getGameTimer);
    // This native and the two after it are bound to the host itself. requestExit asks the
    // application to quit with code 0, print writes to the log at INFO level, and setUpdating just
    // stores a flag.
    registerMethod("requestExit", this, &GameLua::requestExit);
    registerMethod("print", this, &GameLua::print);
    registerMethod("setUpdating", this, &GameLua::setUpdating);
}

// File access is split between two receivers: loadLevel and saveLevel go to m_levels, the rest to
// m_files. The string is the name scripts use, so a C++ method can be renamed freely, while a
// changed string breaks the scripts that call it.
void GameLua::registerFileNatives()
{
    registerMethod("loadParticleFile", &m_files, &ScriptFiles::loadParticleFile);
    registerMethod("loadLevel", &m_levels, &Levels::loadLevel);
    registerMethod("saveLevel", &m_levels, &Levels::saveLevel);
    registerMethod("saveLuaFile", &m_files, &ScriptFiles::saveLuaFile);
    registerMethod("createDirectory", &m_files, &ScriptFiles::createDirectory);
    registerMethod("checkDirectory", &m_files, &ScriptFiles::checkDirectory);
    registerMethod("loadLuaFile", &m_files, &ScriptFiles::loadLuaFile);
    // The one entry of this group that handles the Lua stack itself; its neighbour loadLuaFile
    // goes through the ordinary form.
    registerLuaMethod("loadLuaFileToObject", &m_files, &ScriptFiles::loadLuaFileToObject);
    registerMethod("checkForLuaFile", &m_files, &ScriptFiles::checkForLuaFile);
}

// All of these act on the one m_gameObjects. Most script names equal the method's name; the
// exceptions are the three create calls and applyForceNative, so a search for the C++ name alone
// does not find the scripts that use them.
void GameLua::registerObjectNatives()
{
    // createBox, createCircle and createPolygon lead to methods with the suffix Lua, while the
    // script sees the short name.
    registerMethod("createBox", &m_gameObjects, &GameObjects::createBoxLua);
    registerMethod("createCircle", &m_gameObjects, &GameObjects::createCircleLua);
    registerMethod("resizeCircle", &m_gameObjects, &GameObjects::resizeCircle);
    registerMethod("createPolygon", &m_gameObjects, &GameObjects::createPolygonLua);
    registerMethod("setColliderType", &m_gameObjects, &GameObjects::setColliderType);
    // One of five stack-level entries in this group; the others are getAngle, getWorldPoint,
    // getLocalPoint and getVelocity.
    registerLuaMethod("applyImpulse", &m_gameObjects, &GameObjects::applyImpulse);
    // Scripts know this one as applyForceNative, which leaves the plain name applyForce
    // unregistered here.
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

// createJoint and setJointParameters read their arguments from the Lua stack; checkJointLimits and
// destroyJoint receive theirs as ordinary parameters.
void GameLua::registerJointNatives()
{
    registerLuaMethod("createJoint", &m_joints, &Joints::createJointLua);
    registerLuaMethod("setJointParameters", &m_joints, &Joints::setJointParameters);
    registerMethod("checkJointLimits", &m_joints, &Joints::checkJointLimits);
    // As with createJoint, the script name drops the suffix Lua of the method behind it.
    registerMethod("destroyJoint", &m_joints, &Joints::destroyJointLua);
}

// The two draw calls for the frame carry the suffix Native in scripts but not in C++;
// clearParticles and drawMenuParticlesInAdvance have one name on both sides.
void GameLua::registerParticleNatives()
{
    registerMethod("clearParticles", &m_particles, &ParticlesBinding::clearParticles);
    registerMethod("drawParticlesNative", &m_particles, &ParticlesBinding::drawParticles);
    registerMethod("drawLevelParticlesNative", &m_particles, &ParticlesBinding::drawLevelParticles);
    registerMethod("drawMenuParticlesInAdvance", &m_particles, &ParticlesBinding::drawMenuParticlesInAdvance);
}

// Every entry goes to m_theme under the method's own name, so here the suffix Native belongs to
// the C++ methods as well.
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

// clipText takes ordinary parameters, whereas both draw calls take the Lua state and unpack their
// arguments themselves.
void GameLua::registerUITextNatives()
{
    registerMethod("clipText", &m_uiText, &UIText::clipText);
    registerLuaMethod("drawBoxNative", &m_uiText, &UIText::drawBox);
    registerLuaMethod("drawUITextNative", &m_uiText, &UIText::drawUIText);
}

// Two receivers share this group: the scene itself and the trajectories it holds.
void GameLua::registerSceneNatives()
{
    registerMethod("setBGColor", &m_scene, &SceneDrawing::setBGColor);
    registerMethod("setTopLeft", &m_scene, &SceneDrawing::setTopLeft);
    registerMethod("setWorldScale", &m_scene, &SceneDrawing::setWorldScale);
    registerMethod("setEditing", &m_scene, &SceneDrawing::setEditing);
    registerMethod("drawRect", &m_scene, &SceneDrawing::drawRect);
    registerMethod("drawTexturedRect", &m_scene, &SceneDrawing::drawTexturedRect);
    // The only entry of the group that takes the Lua state directly.
    registerLuaMethod("setRenderState", &m_scene, &SceneDrawing::setRenderState);
    registerMethod("setAlpha", &m_scene, &SceneDrawing::setAlpha);
    // drawGameNative and drawSlingScopeNative lose their suffix on the C++ side; the other names
    // here match their methods.
    registerMethod("drawGameNative", &m_scene, &SceneDrawing::drawGame);
    registerMethod("setSprite", &m_scene, &SceneDrawing::setSprite);
    registerMethod("setRollingSound", &m_scene, &SceneDrawing::setRollingSound);
    registerMethod("setTexture", &m_scene, &SceneDrawing::setTexture);
    registerMethod("drawLine2D", &m_scene, &SceneDrawing::drawLine2D);
    registerMethod("drawRectLines", &m_scene, &SceneDrawing::drawRectLines);
    registerMethod("drawSlingScopeNative", &m_scene, &SceneDrawing::drawSlingScope);
    registerMethod("drawRubberband", &m_scene, &SceneDrawing::drawRubberband);
    // Taking the address of what trajectories() returns works only because it returns a reference.
    // The object referred to must stay in place afterwards, since the three trajectory natives
    // keep using the address taken here.
    registerMethod("startNewTrajectory", &m_scene.trajectories(), &Trajectories::startNewTrajectory);
    registerMethod("addToTrajectory", &m_scene.trajectories(), &Trajectories::addToTrajectory);
    registerMethod("addPuffToTrajectory", &m_scene.trajectories(), &Trajectories::addPuffToTrajectory);
    registerMethod("captureScreen", &m_scene, &SceneDrawing::captureScreen);
}

// The largest group, spread over several receivers. Natives for services the platform lacks are
// registered too, bound to m_storeStandIns: in Lua, calling a name that holds nil raises an error,
// so leaving one out would stop a script that calls it without asking first.
void GameLua::registerPlatformNatives()
{
    registerMethod("createDynamicHandler", &m_dynamicAssets, &DynamicAssets::createDynamicHandler);

    // The counterpart of checkLevelAvailabilityOnline: one native makes the check, this one
    // reports its status as a table.
    registerLuaMethod("getOnlineCheckStatus", &m_onlineChecks, &OnlineChecks::getOnlineCheckStatus);
    registerMethod("checkLevelAvailabilityOnline", &m_onlineChecks, &OnlineChecks::checkLevelAvailabilityOnline);
    // getCurrentTime returns its table as an ordinary result, so it takes the ordinary form, while
    // the two time differences read two date tables from the stack and push their own result.
    registerMethod("getCurrentTime", &m_dateTime, &DateTime::getCurrentTime);
    registerLuaMethod("getTimeDifference", &m_dateTime, &DateTime::getTimeDifference);
    registerLuaMethod("getTimeDifferenceInSeconds", &m_dateTime, &DateTime::getTimeDifferenceInSeconds);
    registerMethod("goToTaskSwitcherLua", &m_storeStandIns, &StoreStandIns::goToTaskSwitcherLua);
    registerMethod("setGameOn", &m_device, &Device::setGameOn);
    registerMethod("postHighscore", &m_storeStandIns, &StoreStandIns::postHighscore);
    registerMethod("unlockAchievement", &m_storeStandIns, &StoreStandIns::unlockAchievement);
    registerMethod("setAccelerometerActive", &m_device, &Device::setAccelerometerActive);
    registerMethod("getCurrentLocale", &m_device, &Device::getCurrentLocale);
    registerMethod("initGameCenter", &m_storeStandIns, &StoreStandIns::initGameCenter);
    registerMethod("getLeaderboardScoresForPlayers", &m_storeStandIns, &StoreStandIns::getLeaderboardScoresForPlayers);
    registerMethod("getLeaderboardScoresForRange", &m_storeStandIns, &StoreStandIns::getLeaderboardScoresForRange);
    registerMethod("showLeaderboards", &m_storeStandIns, &StoreStandIns::showLeaderboards);
    registerMethod("showAchievements", &m_storeStandIns, &StoreStandIns::showAchievements);
    // The advertisement natives have the prefix native_ in scripts only; the methods behind them
    // go without it.
    registerMethod("native_requestBannerAd", &m_storeStandIns, &StoreStandIns::requestBannerAd);
    registerMethod("native_showBannerAd", &m_storeStandIns, &StoreStandIns::showBannerAd);
    registerMethod("native_hideBannerAd", &m_storeStandIns, &StoreStandIns::hideBannerAd);
    registerMethod("native_requestExpandableAd", &m_storeStandIns, &StoreStandIns::requestExpandableAd);
    registerMethod("native_showExpandableAd", &m_storeStandIns, &StoreStandIns::showExpandableAd);
    registerMethod("native_hideExpandableAd", &m_storeStandIns, &StoreStandIns::hideExpandableAd);
    registerMethod("native_requestInterstitialAd", &m_storeStandIns, &StoreStandIns::requestInterstitialAd);
    registerMethod("native_showInterstitialAd", &m_storeStandIns, &StoreStandIns::showInterstitialAd);
    // The purchase natives have the prefix iap in scripts. Some differ further from their methods:
    // iapGetItemCount leads to getAvailableItemCount, and iapIsAllowed to isIapAllowed.
    registerMethod("iapBuyItem", &m_storeStandIns, &StoreStandIns::buyItem);
    registerMethod("iapInitItemPurchase", &m_storeStandIns, &StoreStandIns::initItemPurchase);
    registerMethod("iapGetItemCount", &m_storeStandIns, &StoreStandIns::getAvailableItemCount);
    registerMethod("iapGetItemAt", &m_storeStandIns, &StoreStandIns::getItemAt);
    registerMethod("iapSetItemDescription", &m_storeStandIns, &StoreStandIns::setItemDescription);
    registerMethod("iapRestoreItems", &m_storeStandIns, &StoreStandIns::restoreItems);
    registerMethod("iapIsAllowed", &m_storeStandIns, &StoreStandIns::isIapAllowed);
    registerMethod("getPurchaseHistory", &m_storeStandIns, &StoreStandIns::getPurchaseHistory);
    registerMethod("isPurchaseHistoryImplemented", &m_storeStandIns, &StoreStandIns::isPurchaseHistoryImplemented);
    registerMethod("activateDebugConsole", &m_debugConsole, &DebugConsole::activate);
    registerMethod("deactivateDebugConsole", &m_debugConsole, &DebugConsole::deactivate);
    // The script name says Online where the method is plain checkInstalledApps; the offline
    // variant has the same name on both sides.
    registerMethod("checkInstalledAppsOnline", &m_onlineChecks, &OnlineChecks::checkInstalledApps);
    registerMethod("checkInstalledAppsOffline", &m_onlineChecks, &OnlineChecks::checkInstalledAppsOffline);
    registerMethod("addNotificationAfter", &m_notifications, &Notifications::addNotificationAfter);
    registerMethod("removeNotification", &m_notifications, &Notifications::removeNotification);
    registerMethod("removeAllNotifications", &m_notifications, &Notifications::removeAllNotifications);
    registerMethod("setNotificationCallback", &m_notifications, &Notifications::setNotificationCallback);
    registerMethod("openProgram", &m_device, &Device::openProgram);
    registerMethod("canOpenProgram", &m_device, &Device::canOpenProgram);
    registerMethod("getOSName", &m_device, &Device::getOSName);
    registerMethod("getOSVersion", &m_device, &Device::getOSVersion);
    registerMethod("getModel", &m_device, &Device::getModel);
    registerMethod("getManufacturer", &m_device, &Device::getManufacturer);
    registerMethod("printGlobals", &m_debugConsole, &DebugConsole::printGlobals);
    registerMethod("playVideo", &m_storeStandIns, &StoreStandIns::playVideo);
    registerMethod("setChannelCountLimit", &m_device, &Device::setChannelCountLimit);
    registerMethod("checkForUpdates", &m_storeStandIns, &StoreStandIns::checkForUpdates);
    registerMethod("callVersionUpdater", &m_storeStandIns, &StoreStandIns::callVersionUpdater);
    registerMethod("captureMouse", &m_device, &Device::captureMouse);
    registerMethod("isMouseCaptured", &m_device, &Device::isMouseCaptured);
    registerMethod("setFullScreenMode", &m_device, &Device::setFullScreenMode);
    registerMethod("setResolution", &m_device, &Device::setResolution);
    registerMethod("isInFullScreenMode", &m_device, &Device::isInFullScreenMode);
    registerMethod("getClipboardText", &m_device, &Device::getClipboardText);
    registerMethod("setMousePosition", &m_device, &Device::setMousePosition);
    registerMethod("enableMotion", &m_storeStandIns, &StoreStandIns::enableMotion);
    registerMethod("isMotionEnabled", &m_storeStandIns, &StoreStandIns::isMotionEnabled);
    registerMethod("checkMainMenuAd", &m_storeStandIns, &StoreStandIns::checkMainMenuAd);
    registerMethod("checkGameCompletionUpsell", &m_storeStandIns, &StoreStandIns::checkGameCompletionUpsell);
    registerMethod("exportLuaTableAsJSON", &m_storeStandIns, &StoreStandIns::exportLuaTableAsJSON);
    registerMethod("importJSONToLuaTable", &m_storeStandIns, &StoreStandIns::importJSONToLuaTable);
    registerMethod("registerStoreStatusListener", &m_storeStandIns, &StoreStandIns::registerStoreStatusListener);
}
