/*
 * Accepts the notification calls without acting on them: requests answer false, and listeners are
 * not recorded, so there is nothing to unregister. The empty implementation class only gives
 * m_impl an object to hold.
 */
#include "pf/LocalNotifications.h"

namespace pf
{

class LocalNotifications::LocalNotificationsImpl : public lang::Object
{
};

LocalNotifications::LocalNotifications() : m_impl(new LocalNotificationsImpl) {}

LocalNotifications::~LocalNotifications() {}

bool LocalNotifications::addNotificationAfter(const std::string&, float, const std::string&) { return false; }
bool LocalNotifications::removeNotification(const std::string&) { return false; }
void LocalNotifications::removeAllNotifications() {}
void LocalNotifications::addListener(LocalNotificationsListener*) {}
void LocalNotifications::removeListener(LocalNotificationsListener*) {}
void LocalNotifications::checkForNotifications() {}

} // namespace pf
