#pragma once

#include "pf/VideoPlayerPlayListItem.h"

#include <vector>

namespace pf
{

class VideoPlayer;

// Told about the course of a video player's playback; every operation does
// nothing unless overridden. Not deleted through this interface.
class VideoPlayerListener
{
public:
    enum PlaybackEndReason
    {
        // The movie finished or the user dismissed it.
        PLAYBACK_ENDED = 0
    };

    virtual void onVideoPreparing(VideoPlayer&, VideoPlayerPlayListItem) {}
    virtual void onVideoStarted(VideoPlayer&, VideoPlayerPlayListItem) {}
    virtual void onVideoCancelled(VideoPlayer&) {}
    virtual void onVideoEnded(VideoPlayer&, VideoPlayerPlayListItem, PlaybackEndReason, float, float) {}
    virtual void onVideoPlaylistEnded(VideoPlayer&, std::vector<VideoPlayerPlayListItem>) {}

protected:
    ~VideoPlayerListener() = default;
};

} // namespace pf
