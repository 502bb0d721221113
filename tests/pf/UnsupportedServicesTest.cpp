/*
 * Pins down what callers get from services this platform does not offer. Setting getters throw,
 * notifications, text input and the accelerometer answer with false, empty or zero values, and a
 * web view reports each load to its listener as failed. Device information is the one service here
 * that is supported, and it must have an answer for each question.
 */
#include "pf/Accelerometer.h"
#include "pf/AppSettings.h"
#include "pf/DeviceInfo.h"
#include "pf/LocalNotifications.h"
#include "pf/LocalNotificationsListener.h"
#include "pf/TextInput.h"
#include "pf/WebView.h"
#include "pf/WebViewListener.h"

#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

TEST(AppSettingsTest, NothingIsStoredAndGettersNameThemselves)
{
    pf::AppSettings settings;
    EXPECT_FALSE(settings.isBoolean("any"));
    EXPECT_FALSE(settings.isNumber("any"));
    EXPECT_FALSE(settings.isString("any"));
    struct Case
    {
        // Wrapping each getter in a lambda lets getters with different results share one table.
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { settings.getBoolean("any"); }, "AppSettings::getBoolean not supported"},
        {[&] { settings.getString("any"); }, "AppSettings::getString not supported"},
        {[&] { settings.getNumber("any"); }, "AppSettings::getNumber not supported"},
    };
    for (const Case& c : cases) {
        // A plain try block is used so that the text of the exception can be compared, not just
        // its type.
        try {
            c.call();
            ADD_FAILURE() << c.message << ": no exception";
        } catch (const lang::Exception& e) {
            EXPECT_EQ(e.getMessage().format(), c.message);
        }
    }
}

TEST(ServicesTest, SupportByService)
{
    EXPECT_FALSE(pf::AppSettings::isSupported());
    EXPECT_TRUE(pf::DeviceInfo::isSupported());
    EXPECT_FALSE(pf::LocalNotifications::isSupported());
    EXPECT_FALSE(pf::LocalNotifications::isAvailable());
    EXPECT_FALSE(pf::TextInput::isSupported());
    EXPECT_FALSE(pf::Accelerometer::isSupported());
    EXPECT_FALSE(pf::WebView::isSupported());
    EXPECT_FALSE(pf::WebView::isWebViewSupported());
}

TEST(DeviceInfoTest, AnswersSomethingForEveryFact)
{
    pf::DeviceInfo info;
    EXPECT_FALSE(info.getOSName().empty());
    EXPECT_FALSE(info.getOSVersion().empty());
    EXPECT_FALSE(info.getModel().empty());
    EXPECT_FALSE(info.getManufacturer().empty());
    // The texts above are only checked for being non-empty, which keeps the test independent of
    // the machine, while the density is a fixed number.
    EXPECT_EQ(info.getPPI(), 80);
}

// The failure is raised inside the callback, so a delivery during any call of the test is caught
// without a separate check.
class NeverCalled : public pf::LocalNotificationsListener
{
public:
    void notificationReceived(const std::string&) override { ADD_FAILURE() << "notification delivered"; }
};

TEST(LocalNotificationsTest, NothingIsScheduled)
{
    // Declared before the notifications object, so it is destroyed after it and the registered
    // pointer stays valid.
    NeverCalled listener;
    pf::LocalNotifications notifications;
    notifications.addListener(&listener);
    // With a delay of zero the notification would be due at once, so the check below would deliver
    // it had it been stored.
    EXPECT_FALSE(notifications.addNotificationAfter("id", 0.f, "text"));
    EXPECT_FALSE(notifications.removeNotification("id"));
    notifications.checkForNotifications();
    notifications.removeAllNotifications();
    notifications.removeListener(&listener);
}

TEST(TextInputTest, NeverActive)
{
    pf::TextInput input;
    // The text passed in is dropped, so input() is still empty afterwards.
    input.activate("hello", nullptr);
    EXPECT_FALSE(input.isActive());
    EXPECT_FALSE(input.isVirtualKeyboardVisible());
    EXPECT_EQ(input.input(), "");
    input.hideVirtualKeyboard();
    input.deactivate();
}

TEST(AccelerometerTest, NeverStartsAndReadsZero)
{
    pf::Accelerometer accelerometer;
    EXPECT_FALSE(accelerometer.start());
    // The braced list holds copies of both readings for the length of the loop, so the reference
    // stays valid.
    for (const math::float3& v : {accelerometer.getData(), accelerometer.getDataFiltered()}) {
        EXPECT_EQ(v.x, 0.f);
        EXPECT_EQ(v.y, 0.f);
        EXPECT_EQ(v.z, 0.f);
    }
    accelerometer.stop();
}

class PageListener : public pf::WebViewListener
{
public:
    int loaded = 0;
    // This and the url start with values a failed load does not report, so the checks cannot pass
    // unless the callback ran.
    bool ok = true;
    std::string url = "unset";
    pf::WebView* view = nullptr;

    void onWebViewPageLoaded(bool o, const std::string& u, pf::WebView& v) override
    {
        ++loaded;
        ok = o;
        url = u;
        view = &v;
    }
    int onWebViewLinkClicked(const std::string&, pf::WebView&) override { return LINK_LOAD_IN_VIEW; }
    void onWebViewCallFromJavaScript(const std::string&, pf::WebView&) override {}
};

TEST(WebViewTest, NoPageLoadsAndAnAttachedListenerIsToldAtOnce)
{
    pf::WebView view(0, 0, 100, 100);
    EXPECT_EQ(view.getPageLoadedCallback(), -1);
    EXPECT_EQ(view.getLinkClickedCallback(), -1);
    EXPECT_EQ(view.getListener(), nullptr);
    view.loadUrl("https://example.com/"); // nobody to tell

    PageListener listener;
    view.setListener(&listener);
    EXPECT_EQ(view.getListener(), &listener);
    EXPECT_EQ(listener.getWebView(), &view);
    // Passing null does not detach the listener, and the loads below still reach it.
    view.setListener(nullptr);
    EXPECT_EQ(view.getListener(), &listener);

    view.loadUrl("https://example.com/");
    // The count is checked straight after loadUrl, so the listener must have been told within that
    // call.
    EXPECT_EQ(listener.loaded, 1);
    EXPECT_FALSE(listener.ok);
    EXPECT_EQ(listener.url, "");
    EXPECT_EQ(listener.view, &view);
    view.loadLocalUrl("index.html");
    view.reload();
    // The local load and the reload each add one report to the first.
    EXPECT_EQ(listener.loaded, 3);

    EXPECT_EQ(view.executeJavaScript("1+1"), nullptr);
    view.asyncExecuteJavaScript("1+1");
    view.show();
    view.hide();
}

} // namespace
