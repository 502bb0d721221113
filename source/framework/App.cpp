/*
 * Default behaviour for the application object: most input hooks do nothing, while the touch hooks
 * maintain the list of active contacts. The constructor and destructor set and clear the singleton
 * pointer, and quit only records a request that the caller polls.
 */
#include "framework/App.h"

#include "framework/OSInterface.h"

#include <algorithm>

namespace framework
{

// The order must follow App::KeyType, since the code is the index: KEY_PAGEDOWN is 27 and so is
// "PAGEDOWN" here. A name left out shifts those after it and leaves a null pointer at the end.
const char* const s_keysz[App::KEY_COUNT] = {
    "NONE",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "PAGEDOWN", "PAGEUP", "HOME", "END", "INSERT", "DELETE", "RETURN", "SHIFT", "CONTROL", "TAB",
    "SPACE", "BACKSPACE", "PAUSE", "ESCAPE",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "LEFT", "RIGHT", "UP", "DOWN",
    "LBUTTON", "MBUTTON", "RBUTTON",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "MULTIPLY", "ADD", "SUBTRACT", "DIVIDE", "LEFTSOFT", "RIGHTSOFT", "MIDDLE", "ASTERISK", "HASH",
    "CLEAR", "EDIT", "SEND",
    "VOLUME_UP", "VOLUME_DOWN", "KEY_GAMING_A", "KEY_GAMING_B", "KEY_BACK", "KEY_MENU", "KEY_ALT",
    "DASH", "KEY_ZOOM",
};

App* App::sm_app = nullptr;

App::App(OSInterface* os) : m_os(os), m_quit(false), m_exitCode(0)
{
    std::fill(m_keyDown, m_keyDown + KEY_COUNT, false);
    sm_app = this;
}

App::~App()
{
    sm_app = nullptr;
}

void App::keyDown(KeyType) {}
void App::keyUp(KeyType) {}
void App::orientationChanged() {}
void App::resolutionChanged() {}
void App::mouseMove(int, int) {}
void App::motion(double, double) {}
bool App::setControlsPresent(bool) { return true; }
void App::mouseWheel(int) {}

void App::touchBegan(const TouchEvent& touch)
{
    m_touches.push_back(touch);
}

void App::touchMoved(const TouchEvent& touch)
{
    // TouchEvent equality looks at the id alone, so this finds the contact's old position and the
    // assignment replaces it.
    auto it = std::find(m_touches.begin(), m_touches.end(), touch);
    if (it != m_touches.end())
        *it = touch;
}

void App::touchEnded(const TouchEvent& touch)
{
    m_touches.erase(std::remove(m_touches.begin(), m_touches.end(), touch), m_touches.end());
}

void App::touchCancel()
{
    m_touches.clear();
}

void App::activate(bool)
{
    // Runs on both activation and deactivation, so a key or touch whose release never arrived does
    // not stay held.
    std::fill(m_keyDown, m_keyDown + KEY_COUNT, false);
    touchCancel();
}

void App::loadFromUrl(const std::string&) {}
bool App::activateAudio(bool) { return true; }
bool App::safeToQuit() const { return true; }
void App::softQuit() {}
void App::setMouseAvailable(bool) {}

void App::deleteApp()
{
    // Deleting null does nothing, so this may be called when no application exists.
    delete sm_app;
    sm_app = nullptr;
}

void App::setDataPath(const std::string& path)
{
    m_dataPath = io::PathName(path);
}

std::string App::path(const std::string& relative) const
{
    // Without an OSInterface the root is empty and the path starts from the data path.
    const std::string root = m_os ? m_os->getDefaultDataPath() : std::string();
    const io::PathName data(root.c_str(), m_dataPath.path);
    return io::PathName(data.path, relative.c_str()).path;
}

void App::quit(int exitCode)
{
    m_quit = true;
    m_exitCode = exitCode;
}

const char* App::toString(KeyType key)
{
    return s_keysz[key];
}

} // namespace framework
