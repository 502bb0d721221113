#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <map>
#include <string>

namespace flurry
{

// The application's usage-analytics facade: a session and named events with
// string parameters. Nothing is sent anywhere from this platform: events go
// to the process's analytics hub (lang::analytics), which hands them to the
// listeners registered there, if any. Sessions have no state; every call is
// accepted in any order and never fails.
class Flurry : public lang::Object
{
public:
    class Impl;

    Flurry();
    ~Flurry() override;

    void startSession(const std::string& key);
    void endSession();

    void logEvent(const std::string& name);
    void logEvent(const std::string& name, const std::string& key, const std::string& value);
    void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters);

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace flurry
