#pragma once

#include <cstdint>

namespace platform
{

// One event of the desktop, already free of the windowing library's types.
// Keys carry a character code as the shell's key table expects it: the
// lower-case letter, digit or control character of the key, or one of the
// codes below for keys without a character.
struct WindowEvent
{
    enum Type
    {
        NONE = 0,
        KEY_DOWN,
        KEY_UP,
        MOUSE_DOWN,
        MOUSE_UP,
        MOUSE_MOVE,
        WHEEL,
        TOUCH_DOWN,
        TOUCH_MOVE,
        TOUCH_UP,
        FOCUS_GAINED,
        FOCUS_LOST,
        RESIZED,    // the drawable area changed; width and height hold its size
        CLOSE,      // the window's close button
        QUIT,       // the session asks the program to end
        WAKE,       // posted by Desktop::wake
        MINIMIZED,
        RESTORED,
        EXPOSED,    // the window is to be drawn anew; a window manager that gave it
                    // the size SDL already reported sends only this
        SHOWN,      // the window was mapped (again): shown after it was hidden
        HIDDEN,     // the window was unmapped: minimised, its workspace left, or
                    // hidden by another program
        FRAME,      // a window manager told the frame it puts around the window
    };

    // Modifier bits, as held after the event.
    enum Modifier
    {
        MOD_SHIFT = 1,
        MOD_CONTROL = 2,
        MOD_ALT = 4,
        MOD_COMMAND = 8,  // the system key (Super / Windows)
    };

    // Character codes of keys that have no character.
    enum KeyCode : uint32_t
    {
        CODE_BACKSPACE = 127,
        CODE_ENTER = 3,  // the keypad's Enter
        CODE_UP = 0xF700,
        CODE_DOWN = 0xF701,
        CODE_LEFT = 0xF702,
        CODE_RIGHT = 0xF703,
        CODE_F1 = 0xF704,  // to CODE_F1 + 11 for F12
        CODE_INSERT = 0xF727,
        CODE_DELETE = 0xF728,
        CODE_HOME = 0xF729,
        CODE_END = 0xF72B,
        CODE_PAGEUP = 0xF72C,
        CODE_PAGEDOWN = 0xF72D,
        CODE_PAUSE = 0xF730,
    };

    Type type = NONE;
    uint32_t windowId = 0;
    // Keys: the character code (0: none), the modifier the key itself is
    // (a Modifier bit, 0 for other keys), the modifiers held, and whether
    // the event repeats a held key.
    uint32_t character = 0;
    int modifierKey = 0;
    int modifiers = 0;
    bool repeat = false;
    // Mouse: the button (1 left, 2 middle, 3 right), the position in window
    // points (origin top left) and the relative motion.
    int button = 0;
    int x = 0;
    int y = 0;
    int dx = 0;
    int dy = 0;
    // Wheel: vertical amount, positive away from the user.
    float wheel = 0.f;
    // Touch: the finger's id (unique among the device's live fingers, with
    // the device folded in) and its position normalised to 0..1 of the
    // window, origin top left.
    int64_t touchId = 0;
    float touchX = 0.f;
    float touchY = 0.f;
    // Resize: the drawable size in pixels.
    int width = 0;
    int height = 0;
};

} // namespace platform
