// The shell's own share of a frame around an application that does nothing
// (no drawing, no swap), on the real desktop layer; and the frame thread's
// cost while it waits between frames. Run under a display (xvfb-run).
// Goals: a frame under 0.2 ms of CPU; the idle frame thread far below one
// busy core.

#include "framework/App.h"
#include "lang/System.h"
#include "shell/AppDelegate.h"
#include "shell/FrameThread.h"
#include "shell/OpenGLView.h"
#include "shell/SdlPlatform.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{

class EmptyApp : public framework::App
{
public:
    explicit EmptyApp(framework::OSInterface* os) : framework::App(os) {}
    void update(float, gr::Context*, int) override {}
};

double processCpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

struct Shell
{
    std::unique_ptr<shell::SdlPlatform> platform;
    std::unique_ptr<shell::AppDelegate> delegate;

    bool make()
    {
        try {
            platform.reset(new shell::SdlPlatform);
        } catch (...) {
            return false;
        }
        shell::Game game;
        game.identifier = "tumble-bench";
        game.configure = [](framework::App::Configuration& c, framework::OSInterface&) { c.fullscreen = false; };
        game.init = [](framework::OSInterface* os, gr::Context*) -> framework::App* { return new EmptyApp(os); };
        delegate.reset(new shell::AppDelegate(*platform, game, shell::ShellPaths()));
        return delegate->start();
    }
};

// One frame as the frame thread runs it (locks, current context, input
// drain, tick), called here on the benchmark's thread; inputPerFrame records
// are queued before each.
void BM_ShellFrame(benchmark::State& state)
{
    Shell s;
    if (!s.make()) {
        state.SkipWithError("no display");
        return;
    }
    shell::OpenGLView& view = *s.delegate->view();
    platform::WindowEvent move;
    move.type = platform::WindowEvent::MOUSE_MOVE;
    const int inputPerFrame = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < inputPerFrame; ++i) {
            move.x = i;
            move.y = i;
            view.handleInput(move);
        }
        view.updateGame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShellFrame)->Arg(0)->Arg(16);

// The frame thread at 60 Hz around an empty frame for one second: CPU time
// of the whole process per second of wall time.
void BM_FrameThreadIdle(benchmark::State& state)
{
    for (auto _ : state) {
        std::atomic<int> frames{0};
        shell::FrameThread thread([&] { ++frames; }, 60);
        const double cpu0 = processCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        thread.start();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        thread.stop();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_share_percent"] = 100.0 * (processCpuSeconds() - cpu0) / wall;
        state.counters["frames_per_second"] = frames / wall;
    }
}
BENCHMARK(BM_FrameThreadIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
