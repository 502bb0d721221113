#include "pf/VideoPlayerDelegate.h"

#include "lang/Ptr.h"
#include "pf/MovieScreen.h"
#include "pf/VideoPlayerImplBase.h"

namespace pf
{

VideoPlayerDelegate::VideoPlayerDelegate(VideoPlayerImplBase* observer, MovieScreen* screen)
    : m_observer(observer), m_screen(screen), m_playing(false)
{
}

VideoPlayerDelegate::~VideoPlayerDelegate() {}

bool VideoPlayerDelegate::play()
{
    if (m_playing) {
        m_playing = false;
        m_screen->restore();
    }
    m_playing = m_screen->open(m_filename, *this);
    return m_playing;
}

void VideoPlayerDelegate::movieEnded()
{
    end();
}

void VideoPlayerDelegate::dismiss()
{
    end();
}

void VideoPlayerDelegate::end()
{
    if (!m_playing)
        return;
    m_playing = false;
    m_screen->restore();
    if (!m_observer)
        return;
    // The next item plays through this delegate, or a listener lets go of
    // the player: either way this object must outlive the announcement.
    const lang::Ptr<VideoPlayerDelegate> keep(this);
    m_observer->announceVideoEnded(VideoPlayerListener::PLAYBACK_ENDED, 0.f, 0.f);
}

} // namespace pf
