#pragma once

#include <string>

namespace pf
{

// One movie of a video player's playlist. Type 2 is a movie file.
struct VideoPlayerPlayListItem
{
    std::string path;
    int type = 2;

    VideoPlayerPlayListItem() = default;
    VideoPlayerPlayListItem(const std::string& path_, int type_) : path(path_), type(type_) {}
};

} // namespace pf
