// The script host's frame over a level of 300 dynamic boxes piled in columns
// on a static floor: with every body awake (the pile woken before each
// frame, outside the timing) and with the pile asleep. The scripts' frame
// callbacks do nothing. A frame of 1/30 s runs one physics step. The world
// step alone over the same pile shows how much of the frame is physics and
// how much is the host (mirroring into Lua, interpolation, script calls).
// Goals: an awake frame under 2 ms of CPU, a frame at rest under 0.3 ms.

#include "GameApp.h"
#include "GameLua.h"
#include "objects/GameObject.h"
#include "framework/OSInterface.h"
#include "gr/FakeContext.h"
#include "io/detail.h"
#include "physics/b2Body.h"
#include "physics/b2World.h"
#include "util/AES.h"
#include "util/CipherKeys.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

const int COLUMNS = 15;
const int ROWS = 20;

class QuietOS : public framework::OSInterface
{
public:
    void loadShaders(const std::string&, bool) override {}
    std::string getDefaultDataPath() override { return ""; }
    void setResolution(int, int) override {}
    void setOrientation(gr::Context::OrientationType) override {}
    void allowSleep(bool) override {}
    bool isSilentProfile() override { return true; }
    void startUpdate() override {}
    void stopUpdate() override {}
    void setFullscreen(bool) override {}
    bool isFullscreen() const override { return true; }
    bool captureMouse(bool) override { return false; }
    bool isMouseCaptured() const override { return false; }
    bool setMousePosition(int, int) override { return false; }
    void setCursor(const std::string&) override {}
};

const char* const SCRIPT = R"(
function updateValues() end
function createStartUpAssets() end
function gameResumed() end
function gamePaused() end
function calculatePlaytime() end
function update(dt, dt2) end
function applyForcesAtPhysicsStep() end
function removeBlocks() end
function clearLuaForceFunctions() end
function playWaterSplash() end
)";

void makeFolders(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

void writeContent(const std::string& bundle, const std::string& name, const std::string& text)
{
    const std::string path = bundle + "/data/" + name;
    makeFolders(path.substr(0, path.rfind('/')));
    std::vector<unsigned char> out;
    util::AES(util::CipherKeys::contentKey()).encrypt(std::vector<unsigned char>(text.begin(), text.end()), out);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

// A started host with the pile made and settled.
struct Level
{
    std::string root;
    QuietOS os;
    grtest::FakeContext context;
    std::unique_ptr<GameApp> app;

    Level()
    {
        char pattern[] = "/tmp/host-bench-XXXXXX";
        root = mkdtemp(pattern);
        makeFolders(root + "/bundle");
        makeFolders(root + "/appdata");
        io::detail::setBundlePath(root + "/bundle");
        io::detail::setAppdataPath(root + "/appdata");
        context.platformType = gr::Context::PLATFORM_GL1;
        writeContent(root + "/bundle", "scripts/blocks.lua", "wood = { strength = 3 }");
        writeContent(root + "/bundle", "common/scripts/game/gamelogic.lua", SCRIPT);
        framework::App::Configuration config;
        framework::configure(config, os);
        app.reset(static_cast<GameApp*>(framework::init(&os, &context)));

        std::string level = "objects.world = {} objects.joints = {} deadBlocks = {} "
                            "setLevelLimits(-100, 0, 100, 0) "
                            "createBox('floor', '', 0, 0.5, 200, 1, 0, 0.8, 0, true, false, 0) ";
        for (int c = 0; c < COLUMNS; ++c)
            for (int r = 0; r < ROWS; ++r) {
                char line[160];
                std::snprintf(line, sizeof line,
                              "createBox('b%02d_%02d', '', %g, %g, 1, 1, 1, 0.6, 0.1, true, false, 0) ", c, r,
                              -21.0 + 3.0 * c, -0.5 - 1.0 * r);
                level += line;
            }
        level += "setPhysicsEnabled(true)";
        host().luaState()->compile(level.data(), int(level.size()), "level", &host());
        // Let the pile come to rest on the floor.
        for (int i = 0; i < 90; ++i)
            host().update(1.0f / 30.0f);
    }
    ~Level()
    {
        app.reset();
        std::system(("rm -rf '" + root + "'").c_str());
    }

    GameLua& host() { return *app->getGameLua(); }
    void wakeAll()
    {
        for (const auto& entry : host().objects().gameObjects())
            if (entry.second->body->GetType() == b2_dynamicBody)
                entry.second->body->SetAwake(true);
    }
    void sleepAll()
    {
        for (const auto& entry : host().objects().gameObjects())
            entry.second->body->SetAwake(false);
    }
    int awakeCount()
    {
        int n = 0;
        for (const auto& entry : host().objects().gameObjects())
            n += entry.second->body->IsAwake() ? 1 : 0;
        return n;
    }
};

void FrameAwake(benchmark::State& state)
{
    Level level;
    for (auto _ : state) {
        state.PauseTiming();
        level.wakeAll();
        state.ResumeTiming();
        level.host().update(1.0f / 30.0f);
    }
    state.counters["awake"] = level.awakeCount();
}
BENCHMARK(FrameAwake)->Unit(benchmark::kMicrosecond);

// The same frame without its physics step: mirroring, interpolation and
// script calls over 300 awake bodies.
void FrameAwakeWithoutStep(benchmark::State& state)
{
    Level level;
    for (auto _ : state) {
        state.PauseTiming();
        level.wakeAll();
        state.ResumeTiming();
        level.host().update(0.0f);
    }
}
BENCHMARK(FrameAwakeWithoutStep)->Unit(benchmark::kMicrosecond);

// The world step alone over the awake pile.
void StepAwake(benchmark::State& state)
{
    Level level;
    for (auto _ : state) {
        state.PauseTiming();
        level.wakeAll();
        state.ResumeTiming();
        level.host().objects().world()->Step(1.0f / 30.0f, 10, 10);
        level.host().objects().world()->ClearForces();
    }
}
BENCHMARK(StepAwake)->Unit(benchmark::kMicrosecond);

void FrameAtRest(benchmark::State& state)
{
    Level level;
    level.sleepAll();
    level.host().update(0.0f); // the frame in which they fall asleep
    for (auto _ : state)
        level.host().update(1.0f / 30.0f);
    state.counters["awake"] = level.awakeCount();
}
BENCHMARK(FrameAtRest)->Unit(benchmark::kMicrosecond);

void FrameAtRestWithoutStep(benchmark::State& state)
{
    Level level;
    level.sleepAll();
    level.host().update(0.0f);
    for (auto _ : state)
        level.host().update(0.0f);
}
BENCHMARK(FrameAtRestWithoutStep)->Unit(benchmark::kMicrosecond);

void StepAtRest(benchmark::State& state)
{
    Level level;
    level.sleepAll();
    for (auto _ : state) {
        level.host().objects().world()->Step(1.0f / 30.0f, 10, 10);
        level.host().objects().world()->ClearForces();
    }
}
BENCHMARK(StepAtRest)->Unit(benchmark::kMicrosecond);

// 60 frames a second: every second frame steps.
void FrameAtRest60(benchmark::State& state)
{
    Level level;
    level.sleepAll();
    level.host().update(0.0f);
    for (auto _ : state)
        level.host().update(1.0f / 60.0f);
}
BENCHMARK(FrameAtRest60)->Unit(benchmark::kMicrosecond);

} // namespace
