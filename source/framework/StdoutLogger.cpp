#include "framework/StdoutLogger.h"

#include <cstdio>

namespace framework
{

StdoutLogger::StdoutLogger()
{
    lang::log::addListener(this);
}

StdoutLogger::~StdoutLogger()
{
    lang::log::removeListener(this);
}

void StdoutLogger::onLogEvent(const lang::log::Event& event)
{
    // The line end is always added, so a message that ends in its own is
    // followed by a blank line.
    const char* message = event.message.c_str();
    if (!event.file)
        std::printf("%s", message);
    else if (event.tag.empty())
        std::printf("[%s]: %s\n", lang::log::priorityToString(event.priority), message);
    else
        std::printf("[%s] (%s): %s\n", lang::log::priorityToString(event.priority), event.tag.c_str(), message);
    // Flushed per event so that a pipe or a crash loses nothing.
    std::fflush(stdout);
    // A reader that has gone (SIGPIPE ignored) loses the event, and the
    // stream is not left marked failed.
    std::clearerr(stdout);
}

} // namespace framework
