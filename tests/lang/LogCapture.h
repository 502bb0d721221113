/*
 * Test helper that copies log events into plain records in arrival order, so assertions can run
 * after the logging call has returned. The scope of a capture decides which events a test sees.
 */
#pragma once

#include "lang/log.h"

#include <string>
#include <vector>

namespace testing_lang
{

// Records every log event while it lives (registered for its lifetime).
class LogCapture : public lang::log::Listener
{
public:
    struct Record
    {
        std::string file;
        std::string function;
        int line;
        int priority;
        std::string message;
        std::string tag;
        long long time;
    };

    LogCapture() { lang::log::addListener(this); }
    ~LogCapture() { lang::log::removeListener(this); }

    void onLogEvent(const lang::log::Event& event) override
    {
        // A null file or function is stored as an empty string, because building a std::string
        // from a null pointer is undefined.
        records.push_back({event.file ? event.file : "", event.function ? event.function : "", event.line,
                           event.priority, event.message, event.tag, static_cast<long long>(event.time)});
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> result;
        for (const Record& record : records)
            result.push_back(record.message);
        return result;
    }

    std::vector<Record> records;
};

} // namespace testing_lang
