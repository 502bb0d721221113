#pragma once

// Lua-text table text that would read for hours, and a stop that comes while
// such a text is read.

#include "lang/StopRequest.h"
#include "lang/log.h"

#include <signal.h>

#include <string>

namespace luatest
{

// Two strings of 16 MiB compared ten million times: milliseconds each, hours
// in all, within the reader's instruction and memory limits.
inline const std::string HOURS_OF_READING =
    "local a = 'x' for i = 1, 24 do a = a .. a end local b = a .. 'y' a = a .. 'x'\n"
    "for i = 1, 1e7 do local c = a < b end";

// Sets the stop request (as SIGTERM would) when a read says it is slow: the
// stop comes while the read runs. Clears it at the end.
class StopWhenSlow : public lang::log::Listener
{
public:
    StopWhenSlow() { lang::log::addListener(this); }
    ~StopWhenSlow()
    {
        lang::log::removeListener(this);
        lang::StopRequest::clear();
    }
    StopWhenSlow(const StopWhenSlow&) = delete;
    StopWhenSlow& operator=(const StopWhenSlow&) = delete;
    void onLogEvent(const lang::log::Event& event) override
    {
        if (event.message.find(" is slow to read; ") != std::string::npos)
            lang::StopRequest::set(SIGTERM);
    }
};

} // namespace luatest
