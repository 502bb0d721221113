/*
 * Reduces the three logEvent forms to one call with a parameter map and passes it to
 * lang::analytics::log, while the session calls end in empty bodies.
 */
#include "flurry/Flurry.h"

#include "lang/analytics.h"

namespace flurry
{

// The platform half; this platform has no analytics service to talk to.
class Flurry::Impl : public lang::Object
{
public:
    // The key is ignored, so events are logged the same way with or without a session.
    void startSession(const std::string&) {}
    void endSession() {}
    void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters)
    {
        lang::analytics::log(name, parameters);
    }
};

Flurry::Flurry() : m_impl(new Impl) {}

Flurry::~Flurry() {}

void Flurry::startSession(const std::string& key)
{
    m_impl->startSession(key);
}

void Flurry::endSession()
{
    m_impl->endSession();
}

void Flurry::logEvent(const std::string& name)
{
    m_impl->logEvent(name, std::map<std::string, std::string>());
}

void Flurry::logEvent(const std::string& name, const std::string& key, const std::string& value)
{
    // One pair becomes a one-entry map; an empty value still makes an entry.
    m_impl->logEvent(name, {{key, value}});
}

void Flurry::logEvent(const std::string& name, const std::map<std::string, std::string>& parameters)
{
    m_impl->logEvent(name, parameters);
}

} // namespace flurry
