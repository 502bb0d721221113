#pragma once

namespace ads
{

class Interstitial;

// Told about a full-screen advertisement; no advertising service exists on
// this platform. Not deleted through this interface.
class InterstitialListener
{
public:
    virtual void onInterstitialHidden(Interstitial& interstitial) = 0;
    virtual void onInterstitialRequestCompleted(Interstitial& interstitial, bool ok) = 0;

protected:
    ~InterstitialListener() = default;
};

} // namespace ads
