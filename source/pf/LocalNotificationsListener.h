#pragma once

#include <string>

namespace pf
{

// Told when a scheduled local notification is due; the implementer registers
// and unregisters itself.
class LocalNotificationsListener
{
public:
    virtual ~LocalNotificationsListener() {}
    virtual void notificationReceived(const std::string& id) = 0;
};

} // namespace pf
