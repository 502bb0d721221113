#pragma once

#include "lang/Ptr.h"
#include "pf/TextInput.h"
#include "pf/TextInputObserver.h"

#include <string>

class GameLua;

// Mirrors a platform text input into the scripts' table DebugConsole, as its
// field "g_debugconsole_text". Owned by the script host, which outlives it.
class DebugConsole : public pf::TextInputObserver
{
public:
    explicit DebugConsole(GameLua* host);
    ~DebugConsole();

    DebugConsole(const DebugConsole&) = delete;
    DebugConsole& operator=(const DebugConsole&) = delete;

    // Starts the input with text and publishes what it holds. Without a
    // DebugConsole table in the scripts this throws lua::LuaException.
    void activate(const std::string& text);
    void deactivate();

    bool acceptInput(const std::string& text, unsigned short key) override;
    void inputChanged(const std::string& text) override;

    void updateLuaInput(const std::string& text);
    // The input's text while it is active, else "".
    std::string getInput() const;

private:
    lang::Ptr<pf::TextInput> m_textInput;
    GameLua* m_host;
};
