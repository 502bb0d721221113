#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace lang
{
namespace analytics
{

// A named event with string parameters.
struct Event
{
    int64_t time = 0; // milliseconds since the Unix epoch
    std::string name;
    std::map<std::string, std::string> parameters;
};

// An analytics sink; owned by whoever registers it.
class Listener
{
public:
    virtual void onEvent(const Event& event) = 0;
    virtual void onCommon(const Event& event) = 0;

protected:
    ~Listener() = default;
};

// Calls onEvent of every listener in ascending address order. No lock: register
// and log from one thread, or before other threads start.
void log(const std::string& name, const std::map<std::string, std::string>& parameters);
// The same with an empty name, calling onCommon.
void logCommon(const std::map<std::string, std::string>& parameters);

void addListener(Listener* listener);
void removeListener(Listener* listener);

} // namespace analytics
} // namespace lang
