#pragma once

#include "lang/log.h"

namespace framework
{

// Prints every log event to standard output while it lives (registered by
// the constructor, removed by the destructor). No state of its own: each event
// is one formatted print, so lines from two threads do not interleave.
class StdoutLogger : public lang::log::Listener
{
public:
    StdoutLogger();
    ~StdoutLogger();

    StdoutLogger(const StdoutLogger&) = delete;
    StdoutLogger& operator=(const StdoutLogger&) = delete;

    // An event without a source file prints its bare message (no newline
    // added); an empty tag prints "[PRIORITY]: message\n"; otherwise
    // "[PRIORITY] (tag): message\n". A print that fails (standard output
    // closed) is dropped.
    void onLogEvent(const lang::log::Event& event) override;
};

} // namespace framework
