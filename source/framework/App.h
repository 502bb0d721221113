#pragma once

#include "gr/Context.h"
#include "io/PathName.h"

#include <string>
#include <vector>

namespace framework
{

class OSInterface;

// One pointer or finger contact in window pixels (origin top left, y down),
// already mapped through the context's orientation by the shell. The id
// names the contact for its whole life; events compare by id alone.
struct TouchEvent
{
    int id = 0;
    int x = 0;
    int y = 0;

    TouchEvent() = default;
    TouchEvent(int id_, int x_, int y_) : id(id_), x(x_), y(y_) {}

    bool operator==(const TouchEvent& other) const { return id == other.id; }
    bool operator!=(const TouchEvent& other) const { return id != other.id; }
};

// The application object the shell drives: the game derives from it, the
// shell delivers input, activation and resolution changes through the virtual
// operations and calls update once per frame. The base keeps the pressed
// keys, the active touches, the quit request and the data path. One exists at
// a time (the process-wide singleton); no lock: the shell calls it from one
// thread at a time.
class App
{
public:
    // Key codes 0 to 90; their names are s_keysz[code].
    enum KeyType
    {
        KEY_NONE = 0,
        KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
        KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
        KEY_PAGEDOWN, // 27
        KEY_PAGEUP,
        KEY_HOME,
        KEY_END,
        KEY_INSERT,
        KEY_DELETE,
        KEY_RETURN, // 33
        KEY_SHIFT,
        KEY_CONTROL,
        KEY_TAB,
        KEY_SPACE,
        KEY_BACKSPACE,
        KEY_PAUSE,
        KEY_ESCAPE, // 40
        KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,
        KEY_LEFT, // 53
        KEY_RIGHT,
        KEY_UP,
        KEY_DOWN,
        KEY_LBUTTON, // 57
        KEY_MBUTTON,
        KEY_RBUTTON,
        KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, // 60-69
        KEY_MULTIPLY, // 70
        KEY_ADD,
        KEY_SUBTRACT,
        KEY_DIVIDE,
        KEY_LEFTSOFT,
        KEY_RIGHTSOFT,
        KEY_MIDDLE,
        KEY_ASTERISK,
        KEY_HASH,
        KEY_CLEAR,
        KEY_EDIT,
        KEY_SEND, // 81
        KEY_VOLUME_UP, // 82
        KEY_VOLUME_DOWN,
        KEY_GAMING_A,
        KEY_GAMING_B,
        KEY_BACK,
        KEY_MENU,
        KEY_ALT,
        KEY_DASH,
        KEY_ZOOM, // 90
        KEY_COUNT
    };

    // Start-up settings, filled by the shell and the game's configure before
    // the renderer and the application exist.
    struct Configuration
    {
        std::string name;
        int width = 0;
        int height = 0;
        int bits = 16;
        bool fullscreen = true;
        bool showCursor = true;
        bool depthbuffer = false;
        bool stencilbuffer = false;
        bool captureMouse = false;
        int iconResourceID = 0;
        bool debugMemoryAllocs = false;
        gr::Context::OrientationType orientation = gr::Context::ORIENTATION_0;
        std::vector<gr::Context::OrientationType> autoOrientations;
        int framerate = 60;
        std::string publisher;
        std::string product;
        std::string dllPath;
        // Renderers to try in order; empty means the shader-based one, then
        // the fixed-function one.
        std::vector<gr::Context::PlatformType> renderer;
        bool singleton = false;
    };

    // Makes this object the singleton. os is not owned and may be null.
    explicit App(OSInterface* os);
    virtual ~App();

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // dt: seconds since the previous frame (0 on a redraw). flags: 3 on a
    // frame, 1 on the redraw after a resize.
    virtual void update(float dt, gr::Context* context, int flags) = 0;
    virtual void keyDown(KeyType key);
    virtual void keyUp(KeyType key);
    virtual void orientationChanged();
    virtual void resolutionChanged();
    virtual void mouseMove(int x, int y);
    virtual void motion(double x, double y);
    virtual bool setControlsPresent(bool present);
    virtual void mouseWheel(int delta);
    // Appends a copy to the touch list.
    virtual void touchBegan(const TouchEvent& touch);
    // Overwrites the first entry with the same id; nothing when there is none.
    virtual void touchMoved(const TouchEvent& touch);
    // Removes every entry with the same id.
    virtual void touchEnded(const TouchEvent& touch);
    virtual void touchCancel();
    // Clears every key flag, then calls touchCancel() (an override runs).
    virtual void activate(bool active);
    virtual void loadFromUrl(const std::string& url);
    virtual bool activateAudio(bool active);
    virtual bool safeToQuit() const;
    virtual void softQuit();
    virtual void setMouseAvailable(bool available);

    static App* get() { return sm_app; }
    static bool initialized() { return sm_app != nullptr; }
    // Deletes the singleton, if any, and leaves sm_app null.
    static void deleteApp();

    void setDataPath(const std::string& path);
    const io::PathName& dataPath() const { return m_dataPath; }
    // getDefaultDataPath(), the data path and relative joined as io::PathName
    // joins; throws io::IOException when the result does not fit a path.
    std::string path(const std::string& relative) const;

    OSInterface* getOSInterface() const { return m_os; }

    // The request stays set; the shell ends the application after the frame.
    void quit(int exitCode);
    bool quitRequested() const { return m_quit; }
    int exitCode() const { return m_exitCode; }

    // key must be a valid code (0 to 90); not checked.
    void setKeyDown(KeyType key, bool down) { m_keyDown[key] = down; }
    bool isKeyDown(KeyType key) const { return m_keyDown[key]; }

    // Active touches in order of arrival.
    const std::vector<TouchEvent>& touches() const { return m_touches; }

    static const char* toString(KeyType key);

private:
    OSInterface* m_os;
    io::PathName m_dataPath;
    bool m_keyDown[KEY_COUNT];
    bool m_quit;
    int m_exitCode;
    std::vector<TouchEvent> m_touches;

    static App* sm_app;
};

// Key names indexed by App::KeyType; also the keys of the game's key tables.
extern const char* const s_keysz[App::KEY_COUNT];

// Implemented by the game. configure fills the start-up configuration before
// the renderer exists; init creates the application object once it does
// (exceptions pass to the shell).
void configure(App::Configuration& config, OSInterface& os);
App* init(OSInterface* os, gr::Context* context);
// Also the game's: called first, before the window exists, with the bundle
// root set; may start loading what init will need, on threads of its own.
void preload();

} // namespace framework
