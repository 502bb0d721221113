#pragma once

namespace platform
{
namespace detail
{

// The video subsystem is shared by every window and the desktop session:
// the first user starts it, the last one stops it. acquireVideo throws
// lang::Exception when there is no display.
void acquireVideo();
void releaseVideo();

} // namespace detail
} // namespace platform
