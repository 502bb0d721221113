/*
 * Passes the scripts' notification calls on to the platform facade and carries an arriving
 * notification back as a script call by name. open creates the two facades that scheduling,
 * removal and close work on, so it has to run first; checkForNotifications,
 * setNotificationCallback and notificationReceived also work before it.
 */
#include "platform/Notifications.h"

#include "script/ScriptCall.h"
#include "pf/AppSettings.h"
#include "pf/LocalNotifications.h"
#include "pf/LocalNotificationsListener.h"

Notifications::Notifications(lua::LuaObject& env) : m_env(env) {}

Notifications::~Notifications() = default;

void Notifications::open(pf::LocalNotificationsListener* listener)
{
    m_appSettings = new pf::AppSettings();
    m_localNotifications = new pf::LocalNotifications();
    m_localNotifications->addListener(listener);
    // Kept as a plain pointer because close must remove the same listener, which therefore has to
    // live until then.
    m_listener = listener;
}

void Notifications::close() { m_localNotifications->removeListener(m_listener); }

bool Notifications::addNotificationAfter(const std::string& id, float seconds, const std::string& text)
{
    const char* const SETTING = "gamenotifications";
    // Only an explicit false refuses; a setting that is no boolean lets the notification through.
    if (m_appSettings->isBoolean(SETTING) && !m_appSettings->getBoolean(SETTING))
        return false;
    return m_localNotifications->addNotificationAfter(id, seconds, text);
}

bool Notifications::removeNotification(const std::string& id) { return m_localNotifications->removeNotification(id); }

void Notifications::removeAllNotifications() { m_localNotifications->removeAllNotifications(); }

void Notifications::setNotificationCallback(const std::string& name) { m_notificationCallbackName = name; }

void Notifications::notificationReceived(const std::string& id)
{
    // Setting an empty name turns the script calls off again.
    if (!m_notificationCallbackName.empty())
        script::callScript(m_env, m_notificationCallbackName.c_str(), id);
}

void Notifications::checkForNotifications()
{
    // The frame may step before open has made the facade.
    if (m_localNotifications)
        m_localNotifications->checkForNotifications();
}

void Notifications::removeAllIfSwitchedOff()
{
    const auto switchedOff = [this](const char* key) {
        return m_appSettings->isBoolean(key) && !m_appSettings->getBoolean(key);
    };
    if (switchedOff("notifications") || switchedOff("gamenotifications"))
        m_localNotifications->removeAllNotifications();
}
