#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"
#include "pf/VideoPlayerPlayListItem.h"

#include <string>
#include <vector>

namespace pf
{

class MovieScreen;
class VideoPlayerListener;

// Plays a playlist of movie files full-window and tells its listeners how
// playback goes. This platform has no movie playback: the player keeps its
// playlist and listeners, but play() plays nothing and answers false. A port
// (or a test) hands its movie screen to the second constructor.
class VideoPlayer : public lang::Object
{
public:
    class VideoPlayerImpl;

    VideoPlayer();
    // screen: where movies show; it must outlive the player.
    explicit VideoPlayer(MovieScreen* screen);
    ~VideoPlayer() override;

    // Null is ignored by both; a listener is registered at most once.
    void addListener(VideoPlayerListener* listener);
    void removeListener(VideoPlayerListener* listener);
    // One file (type 2), one item or a list; each starts a new playlist.
    void setSource(const std::string& path);
    void setSource(const VideoPlayerPlayListItem& item);
    void setSource(const std::vector<VideoPlayerPlayListItem>& items);
    void setLooping(bool looping);
    void show();
    void hide();
    // Plays the playlist from its first item; false when nothing played.
    bool play();
    void close();

    static bool isSupported() { return false; }

private:
    lang::Ptr<VideoPlayerImpl> m_impl;
};

} // namespace pf
