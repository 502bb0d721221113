/*
 * Checks which listener callbacks have default bodies and which an implementer must supply. Host
 * derives from six listener interfaces and counts every callback it overrides. The test first
 * calls defaults through the interfaces and expects the count to stay at zero, then calls the
 * overridden ones and expects one count for each.
 */
#include "pf/CommerceListener.h"
#include "pf/NookStoreStatusListener.h"
#include "pf/VideoPlayerListener.h"
#include "pf/ads/BannerListener.h"
#include "pf/ads/ExpandableListener.h"
#include "pf/ads/InterstitialListener.h"

#include <gtest/gtest.h>

#include <vector>

namespace ads
{
// The ad callbacks take these by reference, so empty classes are enough to create the objects the
// test hands over.
class Banner
{
};
class Expandable
{
};
class Interstitial
{
};
} // namespace ads

namespace
{

// One implementer of every listener a script host implements, overriding only
// what is pure: the rest must have empty default bodies.
class Host : public pf::VideoPlayerListener,
             public pf::CommerceListener,
             public NookStoreStatusListener,
             public ads::BannerListener,
             public ads::ExpandableListener,
             public ads::InterstitialListener
{
public:
    int calls = 0;

    // The override keyword turns a changed signature in an interface into a compile error here,
    // instead of a second, unrelated method.
    void paymentFinished(const std::string&, PaymentStatus, pf::Commerce::CommerceError) override { ++calls; }
    void initFinished(PaymentProviderStatus) override { ++calls; }
    void getPurchaseHistoryFinished(const std::string&) override { ++calls; }
    void storeStatusChanged(bool) override { ++calls; }
    void onBannerRequestCompleted(ads::Banner&, bool) override { ++calls; }
    void onExpandableHidden(ads::Expandable&) override { ++calls; }
    void onExpandableRequestCompleted(ads::Expandable&, bool) override { ++calls; }
    void onInterstitialHidden(ads::Interstitial&) override { ++calls; }
    void onInterstitialRequestCompleted(ads::Interstitial&, bool) override { ++calls; }
};

TEST(ListenerInterfacesTest, DefaultsDoNothingAndPureOperationsReachTheImplementer)
{
    // This compiles only while Host leaves no pure method open, so a new pure callback in one of
    // the interfaces breaks the build at this point.
    Host host;
    // The video listener needs no override at all (the player is another layer's).
    const pf::VideoPlayerPlayListItem item("intro.mov", 2);
    ads::Banner banner;
    ads::Expandable expandable;
    ads::Interstitial interstitial;
    static_cast<ads::BannerListener&>(host).onBannerHidden(banner);
    static_cast<ads::BannerListener&>(host).onBannerSizeChanged(banner, 1, 2);
    static_cast<ads::ExpandableListener&>(host).onExpandableWillExpand(expandable);
    static_cast<ads::ExpandableListener&>(host).onExpandableSizeChanged(expandable, 1, 2);
    EXPECT_EQ(host.calls, 0);

    // Calling through the interface means the count can rise only by virtual dispatch into Host.
    pf::CommerceListener& commerce = host;
    commerce.paymentFinished("item", pf::CommerceListener::PAYMENT_STATUS_NONE, pf::Commerce::COMMERCE_ERROR_NONE);
    commerce.initFinished(pf::CommerceListener::PAYMENT_PROVIDER_STATUS_NONE);
    commerce.getPurchaseHistoryFinished("");
    static_cast<NookStoreStatusListener&>(host).storeStatusChanged(true);
    static_cast<ads::BannerListener&>(host).onBannerRequestCompleted(banner, true);
    static_cast<ads::ExpandableListener&>(host).onExpandableHidden(expandable);
    static_cast<ads::ExpandableListener&>(host).onExpandableRequestCompleted(expandable, true);
    static_cast<ads::InterstitialListener&>(host).onInterstitialHidden(interstitial);
    static_cast<ads::InterstitialListener&>(host).onInterstitialRequestCompleted(interstitial, false);
    // Three commerce calls, one store call, one banner call, two expandable calls and two
    // interstitial calls.
    EXPECT_EQ(host.calls, 9);
    EXPECT_EQ(item.path, "intro.mov");
    // An item made without arguments gets the same type that the item above was given explicitly.
    EXPECT_EQ(pf::VideoPlayerPlayListItem().type, 2);
}

} // namespace
