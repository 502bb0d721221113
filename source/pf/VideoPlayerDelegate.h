#pragma once

#include "lang/Object.h"

#include <string>

namespace pf
{

class MovieScreen;
class VideoPlayerImplBase;

// Plays one movie at a time on a movie screen for a video player's platform
// half and turns its end, natural or dismissed, into announceVideoEnded. Made
// on the first play and kept by the platform half until it goes (the one
// reference it releases); the screen only borrows it, and a screen that keeps
// it longer finds it detached.
class VideoPlayerDelegate : public lang::Object
{
public:
    VideoPlayerDelegate(VideoPlayerImplBase* observer, MovieScreen* screen);
    ~VideoPlayerDelegate() override;

    void setFilename(const std::string& path) { m_filename = path; }
    const std::string& getFilename() const { return m_filename; }

    // Shows the file's movie; a movie still showing is taken down first, so
    // the window's own content is never lost. False when it cannot be opened.
    bool play();
    // The movie finished, or the user pressed a key: the window gets its
    // content back and the observer hears of the end, once per movie.
    void movieEnded();
    void dismiss();

    bool isPlaying() const { return m_playing; }
    // From now on ends reach nobody.
    void detach() { m_observer = nullptr; }

private:
    VideoPlayerImplBase* m_observer;
    MovieScreen* m_screen;
    std::string m_filename;
    bool m_playing;

    void end();
};

} // namespace pf
