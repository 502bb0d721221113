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

// count lines "<name> = 1", each name of 64 bytes that differs from the
// others only in bytes the interpreter's string hash skips (it samples every
// third byte of such a name, from the last): each new name walks all earlier
// ones, in the parser's string table and in its table of constants.
inline std::string collidingNames(int count)
{
    std::string text;
    text.reserve(size_t(count) * 69);
    const int varied[] = {1, 2, 4, 5, 7, 8, 10, 11};
    for (int i = 0; i < count; ++i) {
        std::string name(64, 'a');
        int v = i;
        for (int at : varied) {
            name[size_t(at)] = char('a' + v % 26);
            v /= 26;
        }
        text += name + " = 1\n";
    }
    return text;
}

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
