#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lang
{
namespace log
{

// Log priorities; plain ints on the wire (Event::priority).
enum Priority
{
    AUDIT = 0,
    ERROR = 1,
    WARNING = 2,
    INFO = 3,
    DEBUG = 4,
    VERBOSE = 5
};

// One log record, built on the logging thread's stack for one call;
// listeners copy what they keep.
struct Event
{
    int64_t time = 0; // milliseconds since the Unix epoch
    const char* file = nullptr; // may be null
    const char* function = nullptr; // may be null
    int line = 0;
    int priority = 0;
    std::string message;
    std::string tag; // may be empty
};

// A log sink. The hub keeps only the address; the registrar owns the
// listener and must remove it before it goes. Listeners run on whatever thread
// logs, without any hub lock held, and may log themselves.
class Listener
{
public:
    virtual void onLogEvent(const Event& event) = 0;

protected:
    ~Listener() = default;
};

// Formats the message with printf rules and hands one event to every
// listener, in ascending address order. Without listeners nothing is
// formatted. Text from outside the engine goes in as a "%s" argument, never
// as the format.
void log(const std::string& tag, const char* file, const char* function, int line, int priority,
         const char* format, ...) __attribute__((format(printf, 6, 7)));

// As log, but with a ready argument list; the event's time is whole seconds
// since the epoch and one trailing "\n" of the message is removed.
void logInternal(const std::string& tag, const char* file, const char* function, int line, int priority,
                 const char* format, va_list args) __attribute__((format(printf, 6, 0)));

// Registering a listener twice keeps one entry. Listeners are registered
// before other threads log and removed after they stop: the set is read
// without a lock.
void addListener(Listener* listener);
// Ignores a listener that is not registered. Removing the last one frees the
// hub's state.
void removeListener(Listener* listener);

// "AUDIT", "ERROR", "WARNING", "INFO", "DEBUG", "VERBOSE", else "UNKNOWN".
const char* priorityToString(int priority);

// Size in bytes of the shared format buffer; 0 while no listener is
// registered. For diagnostics and tests.
std::size_t formatBufferSize();

} // namespace log
} // namespace lang
