#pragma once

#include "lang/Object.h"
#include "pf/VideoPlayerListener.h"
#include "pf/VideoPlayerPlayListItem.h"

#include <set>
#include <string>
#include <vector>

namespace pf
{

class VideoPlayer;

// The platform-independent half of a video player: the playlist, the position
// in it, looping and the listeners, and the announcements of the course of
// playback. A platform half plays one movie at a time and calls
// announceVideoEnded when it is over; everything else follows from here.
// Held through lang::Ptr: an announcement keeps the object alive while
// listeners run, since one of them may let go of the player.
class VideoPlayerImplBase : public lang::Object
{
public:
    // owner: the player the listeners hear about (not owned).
    explicit VideoPlayerImplBase(VideoPlayer* owner);
    ~VideoPlayerImplBase() override;

    // The platform half: plays one movie file, answering whether it started.
    virtual bool play(const std::string& path, bool isType2) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void close() = 0;

    // From the first item; false when nothing could be played.
    virtual bool playStart();
    // Each tells every listener, in the set's order, about the current item.
    virtual void announceVideoPreparing(const std::string& path);
    virtual void announceVideoStarted();
    // After the listeners the next item plays; when there is none (or it
    // cannot be played) the playlist's end is announced.
    virtual void announceVideoEnded(VideoPlayerListener::PlaybackEndReason reason, float a, float b);
    // close(), then the listeners with a copy of the playlist.
    virtual void announceVideoPlaylistEnded();
    virtual void announceVideoCancelled();
    // With looping on the playlist starts over instead of ending.
    virtual void setLooping(bool looping);
    // Null is ignored; a listener is registered at most once.
    virtual void addListener(VideoPlayerListener* listener);
    virtual void removeListener(VideoPlayerListener* listener);
    virtual void setFullscreen();
    virtual void setSize(int x, int y, int width, int height);
    // Each starts a new playlist at its first item: one file (type 2), one
    // item or a copy of the items.
    virtual void setSource(const std::string& path);
    virtual void setSource(const VideoPlayerPlayListItem& item);
    virtual void setSource(const std::vector<VideoPlayerPlayListItem>& items);
    virtual bool isPlayListEnded();
    // Plays the item at the current position (wrapping to the first one when
    // looping); false at the end or when the item cannot be played.
    virtual bool playTheNextPlayListItemIfAvailable();

    // The owner goes before its implementation: no listener hears of a player
    // that no longer exists, and a playlist in progress stops.
    void detachOwner() { m_owner = nullptr; }
    VideoPlayer* getOwner() const { return m_owner; }
    int getIndex() const { return m_index; }
    bool isLooping() const { return m_looping; }

private:
    VideoPlayer* m_owner;
    std::set<VideoPlayerListener*> m_listeners;
    std::vector<VideoPlayerPlayListItem> m_playlist;
    int m_index;
    bool m_looping;

    // The item at the position; an empty one of type 2 off the list.
    VideoPlayerPlayListItem currentItem() const;
    // Calls tell for every listener, skipping those removed by an earlier one.
    template <class F> void announce(F&& tell);
};

} // namespace pf
