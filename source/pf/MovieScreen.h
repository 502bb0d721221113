#pragma once

#include <string>

namespace pf
{

class VideoPlayerDelegate;

// A platform's full-window movie surface: shows one movie in place of the
// window's content and tells the delegate, later and on the main thread, when
// the movie ends (movieEnded) or the user dismisses it with a key
// (dismiss); mouse presses go nowhere while it shows. This platform has none.
class MovieScreen
{
public:
    virtual ~MovieScreen() {}
    // Puts the movie of the file in the window and starts it; false when the
    // file cannot be opened as a movie, and the window keeps its content.
    virtual bool open(const std::string& path, VideoPlayerDelegate& delegate) = 0;
    // Stops the movie and gives the window its own content back.
    virtual void restore() = 0;
};

} // namespace pf
