#pragma once

namespace pf
{

// Store purchases; no store exists on this platform, so this names only the
// error type its listener receives.
class Commerce
{
public:
    enum CommerceError
    {
        COMMERCE_ERROR_NONE = 0
    };
};

} // namespace pf
