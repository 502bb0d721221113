#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf
{

class LocalNotificationsListener;

// Notifications scheduled to appear later; this platform offers none, so
// nothing is scheduled and no listener is ever called.
class LocalNotifications : public lang::Object
{
public:
    class LocalNotificationsImpl;

    LocalNotifications();
    ~LocalNotifications() override;

    // False here.
    bool addNotificationAfter(const std::string& id, float seconds, const std::string& text);
    bool removeNotification(const std::string& id);
    void removeAllNotifications();
    void addListener(LocalNotificationsListener* listener);
    void removeListener(LocalNotificationsListener* listener);
    // Delivers due notifications to the listeners.
    void checkForNotifications();

    static bool isSupported() { return false; }
    static bool isAvailable() { return false; }

private:
    lang::Ptr<LocalNotificationsImpl> m_impl;
};

} // namespace pf
