#include "io/LoadingFile.h"
#include "io/PathName.h"
#include "io/detail.h"

#include <deque>
#include <mutex>

namespace io
{

namespace
{

struct Note
{
    std::string message;
    std::string file;
    std::string detail;
};

// Failures that were dealt with are never taken back: a few are enough for
// the one that ends the run.
const size_t MAX_NOTES = 16;

// Of the files left out, the first few tell what went wrong.
const size_t MAX_DROPPED = 4;

struct Notes
{
    std::mutex mutex;
    std::deque<Note> notes;
    std::deque<Note> dropped;
};

Notes& notes()
{
    static Notes instance;
    return instance;
}

} // namespace

void LoadingFile::note(const std::string& message, const std::string& file, const std::string& detail)
{
    if (message.empty())
        return;
    Notes& n = notes();
    std::lock_guard<std::mutex> lock(n.mutex);
    // The latest loader to see a message names the file: an older note of the
    // same text came from a failure that was dealt with, or from a loader
    // inside this one.
    for (auto it = n.notes.begin(); it != n.notes.end(); ++it) {
        if (it->message != message)
            continue;
        // The same loader noting again keeps the detail it gave first.
        if (it->file == file && detail.empty())
            return;
        n.notes.erase(it);
        break;
    }
    n.notes.push_back({message, file, detail});
    if (n.notes.size() > MAX_NOTES)
        n.notes.pop_front();
}

std::string LoadingFile::describe(const std::string& text)
{
    Notes& n = notes();
    std::lock_guard<std::mutex> lock(n.mutex);
    // The latest first.
    for (auto it = n.notes.rbegin(); it != n.notes.rend(); ++it) {
        if (text.find(it->message) == std::string::npos)
            continue;
        std::string said = "File being loaded: " + it->file;
        if (!it->detail.empty())
            said += "\n" + it->detail;
        return said;
    }
    return std::string();
}

void LoadingFile::noteDropped(const std::string& file, const std::string& message)
{
    Notes& n = notes();
    std::lock_guard<std::mutex> lock(n.mutex);
    if (n.dropped.size() < MAX_DROPPED)
        n.dropped.push_back({message, file, std::string()});
}

std::string LoadingFile::dropped()
{
    Notes& n = notes();
    std::lock_guard<std::mutex> lock(n.mutex);
    std::string said;
    for (const Note& note : n.dropped) {
        if (!said.empty())
            said += "\n";
        said += "Not loaded before this: " + note.file;
        if (!note.message.empty())
            said += "\n" + note.message;
    }
    return said;
}

std::string LoadingFile::bundleFile(const std::string& path)
{
    try {
        return PathName(detail::bundlePath(), path).path;
    } catch (const lang::Exception&) {
        return path;
    }
}

void LoadingFile::clear()
{
    Notes& n = notes();
    std::lock_guard<std::mutex> lock(n.mutex);
    n.notes.clear();
    n.dropped.clear();
}

} // namespace io
