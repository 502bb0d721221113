/*
 * Fans analytics events out to registered listeners on the calling thread. The listener set is
 * created by the first addListener and freed when the last listener goes, so a null pointer
 * doubles as the test for having nobody to tell, and logging then costs no event.
 */
#include "lang/analytics.h"

#include "lang/System.h"

#include <ctime>
#include <set>

namespace lang
{
namespace analytics
{

namespace
{

// Exists only while a listener is registered; no lock.
std::set<Listener*>* s_listeners = nullptr;

Event makeEvent(const std::string& name, const std::map<std::string, std::string>& parameters)
{
    Event event;
    event.time = static_cast<int64_t>(std::time(nullptr)) * 1000 + System::currentTimeMillis() % 1000;
    event.name = name;
    event.parameters = parameters;
    return event;
}

} // namespace

void log(const std::string& name, const std::map<std::string, std::string>& parameters)
{
    if (!s_listeners)
        return;
    Event event = makeEvent(name, parameters);
    // A callback must not unregister its own listener: that erases the set entry the loop stands
    // on.
    for (Listener* listener : *s_listeners)
        listener->onEvent(event);
}

void logCommon(const std::map<std::string, std::string>& parameters)
{
    if (!s_listeners)
        return;
    Event event = makeEvent(std::string(), parameters);
    for (Listener* listener : *s_listeners)
        listener->onCommon(event);
}

void addListener(Listener* listener)
{
    if (!s_listeners)
        s_listeners = new std::set<Listener*>;
    s_listeners->insert(listener);
}

void removeListener(Listener* listener)
{
    if (!s_listeners)
        return;
    s_listeners->erase(listener);
    // Back to null, so that later log calls return early and a later addListener starts a new set.
    if (s_listeners->empty()) {
        delete s_listeners;
        s_listeners = nullptr;
    }
}

} // namespace analytics
} // namespace lang
