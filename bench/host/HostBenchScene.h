/*
 * Sets up a window, a graphics context, a Lua state, resources and the script host in the order in
 * which they depend on each other. Benchmarks derive their scene from it and use run() to feed it
 * Lua code.
 */
#pragma once

// The script host of the host benchmarks on a 1024 x 768 window with the
// shader-based context, the engine's effects from the source tree and an
// application-data folder of its own, removed at the end.

#include "GameLua.h"
#include "game/LuaResources.h"
#include "gr/gl2/GL_Context.h"
#include "io/detail.h"
#include "lang/Ptr.h"
#include "platform/GLWindow.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace hostbench
{

struct HostScene
{
    // Members are destroyed in reverse order, so the window, which the context's present callback
    // uses through a plain pointer, goes last.
    std::unique_ptr<platform::GLWindow> window;
    lang::Ptr<gr::gl2::GL_Context> context;
    lang::Ptr<lua::LuaState> lua;
    lang::Ptr<game::LuaResources> res;
    std::unique_ptr<GameLua> host;
    std::string appdata;

    explicit HostScene(const char* title)
    {
        platform::GLWindow::Config config;
        config.title = title;
        config.width = 1024;
        config.height = 768;
        config.resizable = false;
        window.reset(new platform::GLWindow(config));
        window->makeCurrent();
        platform::GLWindow* w = window.get();
        context = static_cast<gr::gl2::GL_Context*>(
            gr::gl2::GL_createContext(1024, 768, gr::Context::ORIENTATION_0, [w] { w->present(); }));
        io::detail::setBundlePath(TUMBLE_SOURCE_DIR);
        context->setShaderPath("data/shaders/gl");
        std::string pattern = std::string("/tmp/") + title + "-XXXXXX";
        // mkdtemp replaces the X's in place, so on success the pattern holds the real path. On
        // failure the working directory is used.
        appdata = mkdtemp(&pattern[0]) ? pattern : ".";
        io::detail::setAppdataPath(appdata);

        lua = new lua::LuaState();
        res = new game::LuaResources(lua.get(), context.get());
        host.reset(new GameLua(nullptr, res, lua.get(), context.get()));
    }

    ~HostScene()
    {
        // The host goes first, so that it no longer exists when its data folder is deleted.
        host.reset();
        // Without this test the fallback would delete the working directory's contents.
        if (appdata != ".") {
            // The error code overload reports a failed removal here instead of throwing out of the
            // destructor.
            std::error_code ignored;
            std::filesystem::remove_all(appdata, ignored);
        }
    }

    HostScene(const HostScene&) = delete;
    HostScene& operator=(const HostScene&) = delete;

    // Needs the finished host, so derived scenes can call it from their constructor bodies.
    void run(const std::string& code) { lua->compile(code.data(), int(code.size()), "bench", host.get()); }
};

} // namespace hostbench
