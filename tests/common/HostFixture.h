#pragma once

// A game host over a fake context and a fake platform, with its bundle and
// application-data folders in a fresh temporary folder: the content files are
// enciphered here with the real keys, and a test script of the test's own
// stands in for the game.

#include "GameApp.h"
#include "GameLua.h"
#include "framework/OSInterface.h"
#include "gr/FakeContext.h"
#include "io/detail.h"
#include "lang/log.h"
#include "lua/LuaException.h"
#include "util/AES.h"
#include "util/CipherKeys.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace hosttest
{

class FakeOS : public framework::OSInterface
{
public:
    bool fullscreen = false;
    bool silent = false;

    void loadShaders(const std::string&, bool) override {}
    std::string getDefaultDataPath() override { return ""; }
    void setResolution(int, int) override {}
    void setOrientation(gr::Context::OrientationType) override {}
    void allowSleep(bool) override {}
    bool isSilentProfile() override { return silent; }
    void startUpdate() override {}
    void stopUpdate() override {}
    void setFullscreen(bool on) override { fullscreen = on; }
    bool isFullscreen() const override { return fullscreen; }
    bool captureMouse(bool) override { return false; }
    bool isMouseCaptured() const override { return false; }
    bool setMousePosition(int, int) override { return false; }
    void setCursor(const std::string&) override {}
};

// Counts what the frame bracket does to the context.
class CountingContext : public grtest::FakeContext
{
public:
    int presents = 0;
    int clears = 0;
    unsigned lastClearColour = 0;
    std::vector<std::string> captures;

    void present() override { ++presents; }
    void clear(unsigned colour, bool, bool, bool) override
    {
        ++clears;
        lastClearColour = colour;
    }
    void capture(const std::string& path) override { captures.push_back(path); }
};

// Keeps every log line while registered.
class LogRecorder : public lang::log::Listener
{
public:
    struct Line
    {
        std::string tag;
        bool hasFile;
        int priority;
        std::string message;
    };
    std::vector<Line> lines;

    LogRecorder() { lang::log::addListener(this); }
    ~LogRecorder() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& e) override
    {
        lines.push_back({e.tag, e.file != nullptr, e.priority, e.message});
    }
    // priority -1: at any priority.
    bool contains(const std::string& text, int priority = -1) const
    {
        for (const Line& line : lines)
            if ((priority < 0 || line.priority == priority) && line.message.find(text) != std::string::npos)
                return true;
        return false;
    }
};

inline std::vector<unsigned char> encipher(const std::string& text, const std::vector<unsigned char>& key)
{
    std::vector<unsigned char> out;
    util::AES(key).encrypt(std::vector<unsigned char>(text.begin(), text.end()), out);
    return out;
}

// The plaintext, or "<undecipherable>".
inline std::string decipher(const std::vector<unsigned char>& bytes, const std::vector<unsigned char>& key)
{
    std::vector<unsigned char> out;
    if (!util::AES(key).decrypt(bytes, out))
        return "<undecipherable>";
    return std::string(out.begin(), out.end());
}

inline void makeFolders(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

inline void writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    makeFolders(path.substr(0, path.rfind('/')));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

inline std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every callback the host calls at start-up, activation and exit, each
// leaving a trace in the script's table.
const char* const GOOD_SCRIPT = R"(
frames = 0
dts = {}
resumed = 0
paused = 0
function updateValues() valuesUpdated = true end
function createStartUpAssets() assetsCreated = true end
function update(dt, dt2)
  frames = frames + 1
  dts[frames] = dt
  sameDt = (dt == dt2)
end
function gameResumed() resumed = resumed + 1 end
function gamePaused() paused = paused + 1 end
function calculatePlaytime() bi_data.playtime = (bi_data.playtime or 0) + 1 end
function resolutionChanged(w, h) resized = w .. "x" .. h end
)";

class HostTest : public ::testing::Test
{
public:
    std::string m_root;
    std::string m_bundle;
    std::string m_appdata;
    // Where plain files of the scripts go (App::path, under the working
    // directory) once enterWorkFolder() was called.
    std::string m_plain;
    FakeOS m_os;
    CountingContext m_context;
    std::unique_ptr<GameApp> m_app;

    void SetUp() override
    {
        char pattern[] = "/tmp/host-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_bundle = m_root + "/bundle";
        m_appdata = m_root + "/appdata";
        makeFolders(m_bundle);
        makeFolders(m_appdata);
        io::detail::setBundlePath(m_bundle);
        io::detail::setAppdataPath(m_appdata);
        // The fake renderer has no effects to make.
        m_context.platformType = gr::Context::PLATFORM_GL1;
        writeContent("scripts/blocks.lua", "wood = { strength = 3 }");
        writeContent("scripts/starLimits.lua", "level1 = { 100, 200, 300 }");
        writeGameScript(GOOD_SCRIPT);
    }

    void TearDown() override
    {
        m_app.reset();
        if (!m_savedCwd.empty()) {
            EXPECT_EQ(0, chdir(m_savedCwd.c_str()));
        }
        std::system(("rm -rf '" + m_root + "'").c_str());
        io::detail::setBundlePath(".");
        io::detail::setAppdataPath(".");
    }

    // Makes a fresh folder (with the data folder in it) the working
    // directory until the end of the test: the scripts' plain files are
    // written below it, at m_plain.
    void enterWorkFolder()
    {
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        m_savedCwd = cwd;
        makeFolders(m_root + "/work/data");
        ASSERT_EQ(0, chdir((m_root + "/work").c_str()));
        m_plain = m_root + "/work/data";
    }

    // A bundle file under data/, enciphered with the content key.
    void writeContent(const std::string& name, const std::string& text)
    {
        writeFile(m_bundle + "/data/" + name, encipher(text, util::CipherKeys::contentKey()));
    }
    void writeGameScript(const std::string& text) { writeContent("common/scripts/game/gamelogic.lua", text); }
    void writeSave(const std::string& name, const std::string& text)
    {
        writeFile(m_appdata + "/" + name, encipher(text, util::CipherKeys::saveKey()));
    }
    // The deciphered text of a save file, "<missing>" or "<undecipherable>".
    std::string readSave(const std::string& name)
    {
        if (!exists(m_appdata + "/" + name))
            return "<missing>";
        return decipher(readFile(m_appdata + "/" + name), util::CipherKeys::saveKey());
    }

    void start()
    {
        framework::App::Configuration config;
        framework::configure(config, m_os);
        m_app.reset(static_cast<GameApp*>(framework::init(&m_os, &m_context)));
    }

    GameLua& host() { return *m_app->getGameLua(); }

    // Runs code in the script host's table, as the game script would.
    void run(const std::string& code)
    {
        host().luaState()->compile(code.data(), int(code.size()), "test", &host());
    }
    std::string runFailure(const std::string& code)
    {
        try {
            run(code);
        } catch (const lua::LuaException& e) {
            return e.what();
        }
        return "<no exception>";
    }

    void frame(float dt = 1.0f / 60.0f) { m_app->update(dt, &m_context, 3); }

private:
    std::string m_savedCwd;
};

} // namespace hosttest
