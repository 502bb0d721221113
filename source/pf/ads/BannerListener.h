#pragma once

namespace ads
{

class Banner;

// Told about a banner advertisement; no advertising service exists on this
// platform. Not deleted through this interface.
class BannerListener
{
public:
    virtual void onBannerHidden(Banner&) {}
    virtual void onBannerSizeChanged(Banner&, int, int) {}
    virtual void onBannerRequestCompleted(Banner& banner, bool ok) = 0;

protected:
    ~BannerListener() = default;
};

} // namespace ads
