/*
 * Forwards the player's calls to an implementation object that keeps the playlist and drives a
 * movie screen. play() enters the base's playStart(), which calls back into VideoPlayerImpl::play
 * for the current item. The delegate later reports the movie's end to the base, which moves on to
 * the next item.
 */
#include "pf/VideoPlayer.h"

#include "pf/MovieScreen.h"
#include "pf/VideoPlayerDelegate.h"
#include "pf/VideoPlayerImplBase.h"

namespace pf
{

// The platform half: one delegate, made on the first play, shows every movie
// on the screen. Without a screen (this platform) nothing can play.
class VideoPlayer::VideoPlayerImpl : public VideoPlayerImplBase
{
public:
    VideoPlayerImpl(VideoPlayer* owner, MovieScreen* screen) : VideoPlayerImplBase(owner), m_screen(screen) {}

    ~VideoPlayerImpl() override
    {
        // A screen may still hold the delegate, whose pointer back to this object would dangle
        // once it is gone.
        if (m_delegate)
            m_delegate->detach();
    }

    // The type flag means nothing to the platform.
    bool play(const std::string& path, bool) override
    {
        if (!m_screen)
            return false;
        if (!m_delegate)
            m_delegate = new VideoPlayerDelegate(this, m_screen);
        // The file name has to be set before play(), which opens whatever name the delegate holds.
        m_delegate->setFilename(path);
        return m_delegate->play();
    }

    void show() override {}
    void hide() override {}
    void close() override {}

private:
    MovieScreen* m_screen;
    lang::Ptr<VideoPlayerDelegate> m_delegate;
};

VideoPlayer::VideoPlayer() : VideoPlayer(nullptr) {}

VideoPlayer::VideoPlayer(MovieScreen* screen) : m_impl(new VideoPlayerImpl(this, screen)) {}

VideoPlayer::~VideoPlayer()
{
    // An announcement in progress can keep the implementation alive past this point; without an
    // owner it stops before passing the dead player to further listeners.
    m_impl->detachOwner();
}

void VideoPlayer::addListener(VideoPlayerListener* listener) { m_impl->addListener(listener); }
void VideoPlayer::removeListener(VideoPlayerListener* listener) { m_impl->removeListener(listener); }
void VideoPlayer::setSource(const std::string& path) { m_impl->setSource(path); }
void VideoPlayer::setSource(const VideoPlayerPlayListItem& item) { m_impl->setSource(item); }
void VideoPlayer::setSource(const std::vector<VideoPlayerPlayListItem>& items) { m_impl->setSource(items); }
void VideoPlayer::setLooping(bool looping) { m_impl->setLooping(looping); }
void VideoPlayer::show() { m_impl->show(); }
void VideoPlayer::hide() { m_impl->hide(); }
bool VideoPlayer::play() { return m_impl->playStart(); }
void VideoPlayer::close() { m_impl->close(); }

} // namespace pf
