/*
 * Formats log messages and hands them to registered listeners on the logging thread. Both entry
 * points return at once without a hub; otherwise dispatch fills an event, gets its text from
 * stringify and calls the listeners. The hub, with its listener set, format buffer and lock, lives
 * from the first addListener to the removal of the last listener. The lock guards the buffer
 * alone, not the set.
 */
#include "lang/log.h"

#include "lang/Mutex.h"
#include "lang/System.h"

#include <cstdio>
#include <ctime>
#include <set>
#include <vector>

namespace lang
{
namespace log
{

namespace
{

struct HubData
{
    std::set<Listener*> listeners;
    std::vector<char> buffer = std::vector<char>(512, 0);
    Mutex lock;
};

// Exists only while a listener is registered. Read without the lock: the set
// is changed only while no other thread logs.
HubData* s_data = nullptr;

// A formatter that keeps failing with -1 (an encoding error) cannot be cured
// by growth; stop doubling at this size.
const std::size_t MAX_BUFFER_SIZE = std::size_t(1) << 24;

// Tries to print into the shared buffer and grows it until the text fits. Returns a copy, because
// another thread may overwrite the buffer once the lock is released. The hub must exist.
std::string stringify(const char* format, va_list args)
{
    HubData& data = *s_data;
    data.lock.lock();
    std::string text;
    for (;;) {
        // vsnprintf uses up the list it is given, so each retry needs a fresh copy of args.
        va_list copy;
        va_copy(copy, args);
        int result = std::vsnprintf(data.buffer.data(), data.buffer.size(), format, copy);
        va_end(copy);
        if (result == -1) {
            if (data.buffer.size() >= MAX_BUFFER_SIZE) {
                // Nothing sensible was produced; hand on the bare format.
                text = format;
                break;
            }
            // From 512 bytes it takes fifteen doublings to reach the limit.
            data.buffer.resize(data.buffer.size() * 2, 0);
            continue;
        }
        // The result excludes the terminating zero, so a 512-character text does not fit 512
        // bytes: the buffer grows to 513 and the second pass succeeds.
        if (static_cast<std::size_t>(result) >= data.buffer.size()) {
            data.buffer.resize(static_cast<std::size_t>(result) + 1, 0);
            continue;
        }
        text.assign(data.buffer.data(), static_cast<std::size_t>(result));
        break;
    }
    // Released before the listeners run, so one that logs can enter here again without deadlock.
    data.lock.unlock();
    return text;
}

void dispatch(Event& event, bool wholeSeconds, bool trimNewline, const std::string& tag, const char* file,
              const char* function, int line, int priority, const char* format, va_list args)
{
    int64_t seconds = static_cast<int64_t>(std::time(nullptr));
    event.time = wholeSeconds ? seconds : seconds * 1000 + System::currentTimeMillis() % 1000;
    event.file = file;
    event.function = function;
    event.line = line;
    event.priority = priority;
    event.tag = tag;
    event.message = stringify(format ? format : "", args);
    if (trimNewline && !event.message.empty() && event.message.back() == '\n')
        event.message.pop_back();
    // A listener may log itself; the set is not changed meanwhile.
    for (Listener* listener : s_data->listeners)
        listener->onLogEvent(event);
}

} // namespace

void log(const std::string& tag, const char* file, const char* function, int line, int priority, const char* format,
         ...)
{
    if (!s_data)
        return;
    Event event;
    va_list args;
    va_start(args, format);
    dispatch(event, false, false, tag, file, function, line, priority, format, args);
    va_end(args);
}

void logInternal(const std::string& tag, const char* file, const char* function, int line, int priority,
                 const char* format, va_list args)
{
    if (!s_data)
        return;
    Event event;
    dispatch(event, true, true, tag, file, function, line, priority, format, args);
}

void addListener(Listener* listener)
{
    if (!s_data)
        s_data = new HubData;
    s_data->listeners.insert(listener);
}

void removeListener(Listener* listener)
{
    if (!s_data)
        return;
    s_data->listeners.erase(listener);
    if (s_data->listeners.empty()) {
        delete s_data;
        s_data = nullptr;
    }
}

const char* priorityToString(int priority)
{
    switch (priority) {
    case AUDIT:
        return "AUDIT";
    case ERROR:
        return "ERROR";
    case WARNING:
        return "WARNING";
    case INFO:
        return "INFO";
    case DEBUG:
        return "DEBUG";
    case VERBOSE:
        return "VERBOSE";
    default:
        return "UNKNOWN";
    }
}

std::size_t formatBufferSize()
{
    // Growth lasts as long as the hub; a hub created anew starts at 512 again.
    return s_data ? s_data->buffer.size() : 0;
}

} // namespace log
} // namespace lang
