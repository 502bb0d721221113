#include "framework/StdoutLogger.h"
#include "lang/Exception.h"
#include "platform/Process.h"
#include "shell/AppDelegate.h"
#include "shell/AppDataFolder.h"
#include "shell/FrameStats.h"
#include "shell/SdlPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{

// The one place that names the game: the game host's configuration, its
// application object and what it loads ahead.
shell::Game game()
{
    return {"tumble", &framework::configure, &framework::init, &framework::preload};
}

} // namespace

int main(int, char**)
{
    platform::Process::openClosedStandardStreams();
    // A reader of the output that has gone (`tumble | head`, a log-out) must
    // not end the run before its saves: the log's writes fail quietly.
    platform::Process::ignoreBrokenPipes();
    // Under a file-size limit a write past it fails as on a full disk: the
    // save is refused, not the run (nor the sound library's start).
    platform::Process::ignoreFileSizeLimit();
    framework::StdoutLogger logger;
    shell::ShellPaths paths;
    paths.bundleRoot = (std::filesystem::path(platform::Process::executablePath()).parent_path() / "content").string();
    paths.appDataBase = shell::AppDataFolder::base(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));

    std::unique_ptr<shell::SdlPlatform> desktop;
    try {
        desktop.reset(new shell::SdlPlatform);
    } catch (const lang::Exception& e) {
        std::fprintf(stderr, "tumble: no display to open the window on (%s)\n", e.getMessage().format().c_str());
        return 1;
    }
    shell::AppDelegate delegate(*desktop, game(), paths);
    delegate.setFrameStatsInterval(shell::FrameStats::intervalFor(std::getenv("TUMBLE_FRAME_STATS")));
    return delegate.run();
}
