/*
 * Couples a platform text input to the scripts: activate() hands the input this object as its
 * observer, and the starting text and later changes alike reach the scripts through
 * updateLuaInput().
 */
#include "DebugConsole.h"

#include "GameLua.h"
#include "pf/TextInput.h"

DebugConsole::DebugConsole(GameLua* host) : m_textInput(new pf::TextInput()), m_host(host) {}

DebugConsole::~DebugConsole() { m_textInput->deactivate(); }

void DebugConsole::activate(const std::string& text)
{
    m_textInput->activate(text, this);
    updateLuaInput(m_textInput->input());
}

void DebugConsole::deactivate() { m_textInput->deactivate(); }

// Turns nothing away, whatever the text or key.
bool DebugConsole::acceptInput(const std::string&, unsigned short) { return true; }

void DebugConsole::inputChanged(const std::string& text) { updateLuaInput(text); }

void DebugConsole::updateLuaInput(const std::string& text)
{
    m_host->getTable("DebugConsole").setString("g_debugconsole_text", text);
}

std::string DebugConsole::getInput() const { return m_textInput->isActive() ? m_textInput->input() : std::string(); }
