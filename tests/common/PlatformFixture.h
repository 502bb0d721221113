#pragma once

// A game host whose operating-system interface records what the natives ask
// of it, running a script with every callback of the platform bridge, and a
// loopback HTTP server for the online checks.

#include "HostFixture.h"
#include "LoopbackServer.h"

#include "framework/App.h"
#include "lang/Thread.h"

#include <cstdlib>

namespace hosttest
{

// Records what the natives ask of the operating-system interface.
class RecordingOS : public FakeOS
{
public:
    std::vector<bool> sleepAllowed;
    int width = 0, height = 0;
    std::vector<bool> captures;
    bool captured = false;
    int mouseX = -1, mouseY = -1;

    void allowSleep(bool allow) override { sleepAllowed.push_back(allow); }
    void setResolution(int w, int h) override
    {
        width = w;
        height = h;
    }
    bool captureMouse(bool on) override
    {
        captures.push_back(on);
        captured = on;
        return true;
    }
    bool isMouseCaptured() const override { return captured; }
    bool setMousePosition(int x, int y) override
    {
        mouseX = x;
        mouseY = y;
        return true;
    }
};

inline const char* const PLATFORM_SCRIPT = R"(
DebugConsole = {}
installed = {}
function setInstalledApps(names, ttl, reply)
  installed[#installed + 1] = { names = names, ttl = ttl, reply = reply }
end
offlineCalls = 0
function setInstalledAppsOffline(names) offline = names offlineCalls = offlineCalls + 1 end
notified = {}
function onNote(id) notified[#notified + 1] = id end
ads = {}
function onBannerAdReady() ads[#ads + 1] = "bannerReady" end
function onBannerAdRequestFailed() ads[#ads + 1] = "bannerFailed" end
function onExpandableAdReady() ads[#ads + 1] = "expandableReady" end
function onExpandableAdRequestFailed() ads[#ads + 1] = "expandableFailed" end
function onExpandableAdHidden() ads[#ads + 1] = "expandableHidden" end
function onInterstitialAdHidden() ads[#ads + 1] = "interstitialHidden" end
)";

class PlatformTest : public HostTest
{
protected:
    RecordingOS m_recording;

    void SetUp() override
    {
        HostTest::SetUp();
        writeGameScript(std::string(GOOD_SCRIPT) + PLATFORM_SCRIPT);
        framework::App::Configuration config;
        framework::configure(config, m_recording);
        m_app.reset(static_cast<GameApp*>(framework::init(&m_recording, &m_context)));
    }

    // The value of a Lua expression in the host's table, as tostring gives it.
    std::string eval(const std::string& expression)
    {
        run("evaluated = _G.tostring(" + expression + ")");
        return host().getString("evaluated");
    }

    // Frames until the scripts have received n installed-games replies, for
    // at most the bound.
    bool framesUntilInstalled(int n, int boundMs = 10000)
    {
        for (int waited = 0; waited < boundMs; waited += 10) {
            frame();
            if (host().getTable("installed").size() >= n)
                return true;
            lang::Thread::sleep(10);
        }
        return false;
    }
};

class LevelAvailabilityTest : public PlatformTest
{
protected:
    LoopbackServer m_server;

    void SetUp() override
    {
        PlatformTest::SetUp();
        ASSERT_TRUE(m_server.running());
        setenv("no_proxy", "*", 1);
        setenv("NO_PROXY", "*", 1);
    }

    void check(const std::string& base)
    {
        host().setString("LEVEL_URL_BASE", base);
        run("checkLevelAvailabilityOnline() status = getOnlineCheckStatus()");
    }
    std::string status() { return eval("status.status .. '|' .. status.today .. '|' .. status.timeToNext"); }
};

} // namespace hosttest
