/*
 * Walks a playlist by index and tells listeners how playback goes. playStart() rewinds and plays
 * the first item; each announceVideoEnded() steps forward and plays again, until the list ends or
 * an item fails to start. With two items and no looping the index goes 0, 1, 2, and 2 brings the
 * playlist's end. Owner and listeners are plain pointers, not owned here.
 */
#include "pf/VideoPlayerImplBase.h"

#include "lang/Ptr.h"
#include "pf/VideoPlayer.h"

namespace pf
{

VideoPlayerImplBase::VideoPlayerImplBase(VideoPlayer* owner) : m_owner(owner), m_index(0), m_looping(false) {}

VideoPlayerImplBase::~VideoPlayerImplBase() {}

template <class F> void VideoPlayerImplBase::announce(F&& tell)
{
    // A copy, since a listener may add or remove listeners while it is told.
    const std::set<VideoPlayerListener*> listeners = m_listeners;
    for (VideoPlayerListener* listener : listeners) {
        // The listener told before may have destroyed the player, which clears m_owner; there is
        // then no player left to pass on.
        if (!m_owner)
            return;
        if (m_listeners.count(listener))
            tell(*listener, *m_owner);
    }
}

VideoPlayerPlayListItem VideoPlayerImplBase::currentItem() const
{
    // The index equals the playlist's size once the last item is over, and is 0 on an empty list;
    // neither may reach the vector.
    if (m_index < 0 || m_index >= static_cast<int>(m_playlist.size()))
        return VideoPlayerPlayListItem();
    return m_playlist[m_index];
}

bool VideoPlayerImplBase::playStart()
{
    m_index = 0;
    return playTheNextPlayListItemIfAvailable();
}

void VideoPlayerImplBase::announceVideoPreparing(const std::string&)
{
    const VideoPlayerPlayListItem item = currentItem();
    announce([&](VideoPlayerListener& listener, VideoPlayer& owner) { listener.onVideoPreparing(owner, item); });
}

void VideoPlayerImplBase::announceVideoStarted()
{
    const VideoPlayerPlayListItem item = currentItem();
    announce([&](VideoPlayerListener& listener, VideoPlayer& owner) { listener.onVideoStarted(owner, item); });
}

void VideoPlayerImplBase::announceVideoEnded(VideoPlayerListener::PlaybackEndReason reason, float a, float b)
{
    // A listener may let go of the player, and with it of this implementation.
    const lang::Ptr<VideoPlayerImplBase> keep(this);
    // Copied before any listener runs, so a setSource() from one of them does not change the item
    // the later ones are told about.
    const VideoPlayerPlayListItem item = currentItem();
    announce([&](VideoPlayerListener& listener, VideoPlayer& owner) { listener.onVideoEnded(owner, item, reason, a, b); });
    if (!m_owner)
        return;
    ++m_index;
    // An item that cannot start ends the playlist too; the items after it are not tried.
    if (!playTheNextPlayListItemIfAvailable())
        announceVideoPlaylistEnded();
}

void VideoPlayerImplBase::announceVideoPlaylistEnded()
{
    const lang::Ptr<VideoPlayerImplBase> keep(this);
    // Closing comes first, so playback that a listener starts from onVideoPlaylistEnded is not
    // closed by this call.
    close();
    const std::vector<VideoPlayerPlayListItem> playlist = m_playlist;
    announce([&](VideoPlayerListener& listener, VideoPlayer& owner) { listener.onVideoPlaylistEnded(owner, playlist); });
}

void VideoPlayerImplBase::announceVideoCancelled()
{
    announce([](VideoPlayerListener& listener, VideoPlayer& owner) { listener.onVideoCancelled(owner); });
}

void VideoPlayerImplBase::setLooping(bool looping)
{
    m_looping = looping;
}

void VideoPlayerImplBase::addListener(VideoPlayerListener* listener)
{
    if (listener)
        m_listeners.insert(listener);
}

void VideoPlayerImplBase::removeListener(VideoPlayerListener* listener)
{
    if (listener)
        m_listeners.erase(listener);
}

void VideoPlayerImplBase::setFullscreen() {}

void VideoPlayerImplBase::setSize(int, int, int, int) {}

void VideoPlayerImplBase::setSource(const std::string& path)
{
    m_index = 0;
    m_playlist.clear();
    setSource(VideoPlayerPlayListItem(path, 2));
}

void VideoPlayerImplBase::setSource(const VideoPlayerPlayListItem& item)
{
    m_index = 0;
    m_playlist.clear();
    m_playlist.push_back(item);
}

void VideoPlayerImplBase::setSource(const std::vector<VideoPlayerPlayListItem>& items)
{
    m_index = 0;
    m_playlist = items;
}

bool VideoPlayerImplBase::isPlayListEnded()
{
    return m_index >= static_cast<int>(m_playlist.size());
}

bool VideoPlayerImplBase::playTheNextPlayListItemIfAvailable()
{
    if (m_looping && isPlayListEnded())
        m_index = 0;
    // Checked again after the wrap because an empty playlist is at its end even at index 0;
    // looping over one answers false.
    if (isPlayListEnded())
        return false;
    const VideoPlayerPlayListItem item = m_playlist[m_index];
    return play(item.path, item.type == 2);
}

} // namespace pf
