#pragma once

#include "lang/Ptr.h"
#include "lua/LuaObject.h"
#include "pf/TextInput.h"
#include "pf/TextInputObserver.h"

#include <string>

// The scripts' debugging aids: a platform text input mirrored into the
// scripts' table DebugConsole, as its field "g_debugconsole_text", and the
// listing of the environment's names. Owned by the script host, whose table
// env is and which outlives it.
class DebugConsole : public pf::TextInputObserver
{
public:
    explicit DebugConsole(lua::LuaObject& env);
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

    // Native "printGlobals": logs every string key ("Name: %s\n") and number
    // key ("Number: %f\n") of the environment whose value is no function.
    void printGlobals();

private:
    lang::Ptr<pf::TextInput> m_textInput;
    lua::LuaObject& m_env;
};
