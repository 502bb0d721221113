#pragma once

namespace pf
{

// Handed to pf::Launcher::setDelegate; no launcher on this platform calls it.
class LauncherDelegate
{
public:
    virtual ~LauncherDelegate() {}
};

} // namespace pf
