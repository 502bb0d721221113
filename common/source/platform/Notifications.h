#pragma once

#include "lang/Ptr.h"
#include "lua/LuaObject.h"

#include <string>

namespace pf
{
class AppSettings;
class LocalNotifications;
class LocalNotificationsListener;
}

// The local notifications of the scripts: the settings facade that can switch
// them off, the notifications facade, and the script function an arriving
// notification calls. The facade is released before the settings.
class Notifications
{
public:
    // env is the scripts' environment, where the callback is looked up.
    explicit Notifications(lua::LuaObject& env);
    ~Notifications();

    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;

    // Makes the settings and the notifications facade and adds listener to
    // the latter; close removes it again. Until open the natives must not run.
    void open(pf::LocalNotificationsListener* listener);
    void close();

    // Natives. A notification is not scheduled while the setting
    // "gamenotifications" is a boolean and false.
    bool addNotificationAfter(const std::string& id, float seconds, const std::string& text);
    bool removeNotification(const std::string& id);
    void removeAllNotifications();
    void setNotificationCallback(const std::string& name);

    // Calls the named callback with id, unprotected; nothing before a name was
    // set.
    void notificationReceived(const std::string& id);
    // The frame's step: lets the facade deliver what is due.
    void checkForNotifications();
    // On activation: every scheduled notification goes when the setting
    // "notifications" or "gamenotifications" is a boolean and false.
    void removeAllIfSwitchedOff();

private:
    lua::LuaObject& m_env;
    lang::Ptr<pf::AppSettings> m_appSettings;
    lang::Ptr<pf::LocalNotifications> m_localNotifications;
    pf::LocalNotificationsListener* m_listener = nullptr;
    std::string m_notificationCallbackName;
};
