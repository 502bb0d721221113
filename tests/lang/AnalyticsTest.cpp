/*
 * Checks that analytics events reach the registered listeners in order of address, not of
 * registration.
 */
#include "lang/analytics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Recorder : lang::analytics::Listener
{
    void onEvent(const lang::analytics::Event& event) override { calls->push_back(id + ":event:" + event.name); }
    void onCommon(const lang::analytics::Event& event) override
    {
        calls->push_back(id + ":common:" + event.name + ":" + event.parameters.at("k"));
    }
    std::string id;
    std::vector<std::string>* calls = nullptr;
};

TEST(Analytics, EventsReachListenersInAddressOrder)
{
    std::vector<std::string> calls;
    // Array elements have rising addresses, so recorders[0] is called first although it is added
    // second. Adding it twice still gives one call per event.
    Recorder recorders[2];
    recorders[0].id = "a";
    recorders[1].id = "b";
    for (Recorder& r : recorders)
        r.calls = &calls;
    lang::analytics::log("before", {}); // no listener: dropped
    lang::analytics::addListener(&recorders[1]);
    lang::analytics::addListener(&recorders[0]);
    lang::analytics::addListener(&recorders[0]);
    lang::analytics::log("level", {{"k", "v"}});
    lang::analytics::logCommon({{"k", "w"}});
    // The recorders are locals, so both must be removed before they go out of scope.
    lang::analytics::removeListener(&recorders[0]);
    lang::analytics::removeListener(&recorders[1]);
    lang::analytics::log("after", {});
    // Common events carry no name, hence the two colons.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:event:level", "b:event:level", "a:common::w", "b:common::w"}));
}

} // namespace
