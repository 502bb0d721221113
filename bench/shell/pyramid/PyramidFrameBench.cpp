// The game's frame through the real shell and host: a pyramid of 300 boxes
// in 24 rows on a static ground, kept awake, over a plain-colour background
// layer, in a 1280 x 720 window; 60 Hz frames on a fixed clock, so that every
// second frame runs one 1/30 s physics step. The boxes are the game's 2 m
// square block, whose sprite is 2 m across, so that each box is one quad of
// its own size (a unit box would be drawn with that sprite at twice its size,
// over its neighbours): the pyramid of unit boxes under gravity 20, scaled by
// 2. And the start-up of the real game to its first presented frame (the
// title screen).
// Run under a virtual X server of 1600 x 900 (the window is 80% of it):
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1600x900x24" pyramid_bench
// (LP_NUM_THREADS=0 runs the software rasteriser on the frame thread.)
// The counters are per frame: CPU of the frame thread (the swap included),
// CPU of the whole process (the renderer's threads included) and wall time.
// Goals: frame thread under 1.3 ms, process under 6 ms, start-up under
// 300 ms.

#include "GameApp.h"
#include "GameLua.h"
#include "objects/GameObject.h"
#include "framework/App.h"
#include "io/detail.h"
#include "physics/b2Body.h"
#include "shell/AppDelegate.h"
#include "shell/OpenGLView.h"
#include "shell/SdlPlatform.h"
#include "util/AES.h"
#include "util/CipherKeys.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const int ROWS = 24;
const int64_t FRAME_MICROS = 16667;

const char* const BLOCKS = R"(
themes = {
    pyramid = {
        color = { r = 120, g = 184, b = 236 },
        groundColor = { r = 110, g = 78, b = 46 },
        bgLayers = { { rect = { r = 120, g = 184, b = 236 } } },
        fgLayers = {},
    },
}
)";

const char* const SCRIPT = R"(
local res = _G.res
function updateValues() end
function gameResumed() end
function gamePaused() end
function calculatePlaytime() end
function applyForcesAtPhysicsStep() end
function removeBlocks() end
function clearLuaForceFunctions() end
function playWaterSplash() end
function resolutionChanged() end

function createStartUpAssets()
    res.createSpriteSheet(imagePath .. "/blocks.dat")
    objects.world = {}
    objects.joints = {}
    deadBlocks = {}
    local side = 2
    setPhysicsSimulationScale(20)
    setTheme("pyramid")
    setWorldGravity(0, 20 * side)
    setLevelLimits(-60 * side, -60 * side, 60 * side, 20 * side)
    -- The whole pyramid, 48 m tall, in view above the ground.
    setWorldScale(0.55)
    setTopLeft(-1020, -1050)
    createBox("ground", "", 0, 2 * side, 80 * side, 4 * side, 0, 0.6, 0, true, false, 0)
    local n = 0
    for row = 0, ROWS - 1 do
        local count = ROWS - row
        for i = 0, count - 1 do
            n = n + 1
            createBox("box" .. n, "WOOD_SQUARE_1", (i - (count - 1) / 2) * side, (-0.5 - row) * side,
                side, side, 1, 0.6, 0, true, false, 2)
        end
    end
    setPhysicsEnabled(true)
end

function update(dt)
    drawBackgroundNative()
    drawGameNative()
end
)";

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::vector<unsigned char> out;
    util::AES(util::CipherKeys::contentKey()).encrypt(std::vector<unsigned char>(text.begin(), text.end()), out);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

// A bundle of the built game's content with the pyramid's scripts in place
// of the game's; removed at the end.
struct PyramidBundle
{
    fs::path root;

    PyramidBundle()
    {
        char pattern[] = "/tmp/pyramid-bench-XXXXXX";
        root = mkdtemp(pattern);
        const fs::path content(TUMBLE_CONTENT_DIR);
        const fs::path data = root / "data";
        fs::create_directories(data);
        for (const fs::directory_entry& entry : fs::directory_iterator(content)) {
            const std::string name = entry.path().filename().string();
            if (name != "scripts" && name != "common")
                fs::create_symlink(entry.path(), data / name);
        }
        fs::create_directories(data / "scripts");
        for (const fs::directory_entry& entry : fs::directory_iterator(content / "scripts"))
            if (entry.path().filename() != "blocks.lua")
                fs::create_symlink(entry.path(), data / "scripts" / entry.path().filename());
        write(data / "scripts" / "blocks.lua", BLOCKS);
        write(data / "common" / "scripts" / "game" / "gamelogic.lua",
              "ROWS = " + std::to_string(ROWS) + "\n" + SCRIPT);
        fs::create_directories(root / "appdata");
    }
    ~PyramidBundle()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

double cpuSeconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Game
{
    std::unique_ptr<shell::SdlPlatform> platform;
    std::unique_ptr<shell::AppDelegate> delegate;
    int64_t clock = 0;

    bool start(const std::string& bundle, const std::string& appData)
    {
        try {
            platform.reset(new shell::SdlPlatform);
        } catch (...) {
            return false;
        }
        shell::ShellPaths paths;
        paths.bundleRoot = bundle;
        paths.appDataBase = appData;
        delegate.reset(new shell::AppDelegate(*platform, {"tumble-bench", &framework::configure, &framework::init, &framework::preload},
                                              paths));
        delegate->setClock([this] { return clock; });
        return delegate->start();
    }

    // One frame as the frame thread runs it, 1/60 s after the last.
    void frame()
    {
        clock += FRAME_MICROS;
        delegate->view()->updateGame();
    }

    GameLua* host() const
    {
        GameApp* app = dynamic_cast<GameApp*>(delegate->app());
        return app ? app->getGameLua() : nullptr;
    }
};

void BM_PyramidFrame(benchmark::State& state)
{
    PyramidBundle bundle;
    Game game;
    if (!game.start(bundle.root.string(), (bundle.root / "appdata").string()) || !game.host()) {
        state.SkipWithError("no display or no game");
        return;
    }
    std::vector<b2Body*> bodies;
    for (const auto& entry : game.host()->objects().gameObjects())
        if (entry.second->body && entry.second->body->GetType() == b2_dynamicBody)
            bodies.push_back(entry.second->body);
    const auto wake = [&] {
        for (b2Body* body : bodies)
            body->SetAwake(true);
    };
    // The pyramid settles for two seconds first.
    for (int i = 0; i < 120; ++i) {
        wake();
        game.frame();
    }
    double thread = 0, process = 0, wall = 0;
    for (auto _ : state) {
        wake();
        const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double wall0 = wallSeconds();
        game.frame();
        const double w = wallSeconds() - wall0;
        thread += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
        process += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
        wall += w;
        state.SetIterationTime(w);
    }
    const double frames = double(state.iterations());
    state.counters["bodies"] = double(bodies.size());
    state.counters["thread_cpu_ms"] = thread / frames * 1e3;
    state.counters["process_cpu_ms"] = process / frames * 1e3;
    state.counters["wall_ms"] = wall / frames * 1e3;
}
BENCHMARK(BM_PyramidFrame)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

// The real game from the construction of the shell to its first presented
// frame, in this process (the process's own start and the loading of its
// libraries not included). The main thread's CPU is the start-up's path;
// the process's includes the loading other threads do meanwhile.
void BM_StartUp(benchmark::State& state)
{
    PyramidBundle appData;
    const std::string bundle = fs::path(TUMBLE_CONTENT_DIR).parent_path().string();
    double thread = 0, process = 0, wall = 0;
    for (auto _ : state) {
        const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double wall0 = wallSeconds();
        Game game;
        if (!game.start(bundle, (appData.root / "appdata").string()) || !game.host()) {
            state.SkipWithError("no display or no game");
            return;
        }
        game.frame();
        const double w = wallSeconds() - wall0;
        thread += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
        process += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
        wall += w;
        state.SetIterationTime(w);
        state.PauseTiming();
        game.delegate->shutdown();
        game.delegate.reset();
        game.platform.reset();
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    // The main thread's CPU: the start-up's own path, without what other
    // threads load meanwhile.
    state.counters["main_cpu_ms"] = thread / runs * 1e3;
    state.counters["process_cpu_ms"] = process / runs * 1e3;
    state.counters["wall_ms"] = wall / runs * 1e3;
}
BENCHMARK(BM_StartUp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
