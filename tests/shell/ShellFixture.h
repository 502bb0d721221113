#pragma once

#include "ShellFakes.h"
#include "shell/DesktopOSInterface.h"
#include "shell/OpenGLView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace shelltest
{

// A shell on the fake platform with a recording application, its clock in
// the test's hands and its folders under a fresh temporary folder.
class ShellFixture : public ::testing::Test
{
protected:
    CallLog log;
    FakePlatform platform{log};
    AlertRecorder alerts;
    RecordingApp* app = nullptr;
    int64_t now = 1000000;
    std::filesystem::path root;
    // Changed before start() to shape the configuration.
    std::function<void(framework::App::Configuration&)> configure = [](framework::App::Configuration& c) {
        c.fullscreen = false;
    };
    bool failInit = false;
    // Where the game's data folder goes; root/data unless a test changes it
    // before make().
    std::string appDataBase;
    // Runs on the new application at start-up.
    std::function<void(RecordingApp&)> onInit;
    std::unique_ptr<shell::AppDelegate> shell;

    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() /
               ("shelltest-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "content");
        appDataBase = (root / "data").string();
    }

    void TearDown() override
    {
        shell.reset();
        std::filesystem::remove_all(root);
    }

    shell::Game game()
    {
        shell::Game g;
        g.identifier = "tumble";
        g.configure = [this](framework::App::Configuration& c, framework::OSInterface&) {
            log.add("configure " + std::to_string(c.width) + "x" + std::to_string(c.height));
            configure(c);
        };
        g.init = [this](framework::OSInterface* os, gr::Context* context) -> framework::App* {
            log.add("init " + std::string(context ? context->platformString() : "none"));
            if (failInit)
                throw lang::Exception(lang::Format("no game script"));
            app = new RecordingApp(os, log);
            if (onInit)
                onInit(*app);
            return app;
        };
        return g;
    }

    shell::AppDelegate& make()
    {
        shell::ShellPaths paths;
        paths.bundleRoot = (root / "content").string();
        paths.appDataBase = appDataBase;
        shell.reset(new shell::AppDelegate(platform, game(), paths));
        shell->setClock([this] { return now; });
        return *shell;
    }

    // Made, started and active, one frame run (it takes the pointer's start
    // position), the log emptied.
    shell::AppDelegate& running()
    {
        make();
        EXPECT_TRUE(shell->start());
        shell->becomeActive();
        frame();
        log.clear();
        return *shell;
    }

    bool frame(int64_t advanceMicros = 16000)
    {
        now += advanceMicros;
        return platform.frames->fire();
    }

    platform::WindowEvent resized(int w, int h)
    {
        platform.window->width = w;
        platform.window->height = h;
        platform::WindowEvent e;
        e.type = platform::WindowEvent::RESIZED;
        e.width = w;
        e.height = h;
        return e;
    }
};

// A window event that carries nothing but its type.
inline platform::WindowEvent simple(platform::WindowEvent::Type type)
{
    platform::WindowEvent e;
    e.type = type;
    return e;
}

} // namespace shelltest
