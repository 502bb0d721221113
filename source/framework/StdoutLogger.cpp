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
    const char* message = event.message.c_str();
    // A message that ends its own line gets no second line end.
    const size_t length = event.message.size();
    const char* end = length > 0 && message[length - 1] == '\n' ? "" : "\n";
    if (!event.file)
        std::printf("%s", message);
    else if (event.tag.empty())
        std::printf("[%s]: %s%s", lang::log::priorityToString(event.priority), message, end);
    else
        std::printf("[%s] (%s): %s%s", lang::log::priorityToString(event.priority), event.tag.c_str(), message, end);
    // Flushed per event so that a pipe or a crash loses nothing.
    std::fflush(stdout);
}

} // namespace framework
