/*
 * Translates SDL's keyboard, mouse, wheel, touch, window and quit events into the shell's own
 * WindowEvent. translateEvent picks the fields by event type; for keys it relies on the small
 * lookups above it, which separate modifier keys from keys with a character and merge left and
 * right modifiers into one bit. The functions keep no state between calls, so a result depends on
 * the one event passed in.
 */
#include "platform/SdlEvents.h"

#include <cmath>

namespace platform
{

namespace
{

// One row of KEYS, which characterOf searches from the top before it applies its general rules.
struct KeyEntry
{
    SDL_Keycode key;
    uint32_t character;
};

// Keys whose character differs from their SDL code, or that have none.
const KeyEntry KEYS[] = {
    {SDLK_BACKSPACE, WindowEvent::CODE_BACKSPACE},
    {SDLK_DELETE, WindowEvent::CODE_DELETE},
    {SDLK_UP, WindowEvent::CODE_UP},
    {SDLK_DOWN, WindowEvent::CODE_DOWN},
    {SDLK_LEFT, WindowEvent::CODE_LEFT},
    {SDLK_RIGHT, WindowEvent::CODE_RIGHT},
    {SDLK_INSERT, WindowEvent::CODE_INSERT},
    {SDLK_HOME, WindowEvent::CODE_HOME},
    {SDLK_END, WindowEvent::CODE_END},
    {SDLK_PAGEUP, WindowEvent::CODE_PAGEUP},
    {SDLK_PAGEDOWN, WindowEvent::CODE_PAGEDOWN},
    {SDLK_PAUSE, WindowEvent::CODE_PAUSE},
    {SDLK_KP_ENTER, WindowEvent::CODE_ENTER},
    {SDLK_KP_0, '0'},
    {SDLK_KP_1, '1'},
    {SDLK_KP_2, '2'},
    {SDLK_KP_3, '3'},
    {SDLK_KP_4, '4'},
    {SDLK_KP_5, '5'},
    {SDLK_KP_6, '6'},
    {SDLK_KP_7, '7'},
    {SDLK_KP_8, '8'},
    {SDLK_KP_9, '9'},
};

// Left and right keys give the same bit; 0 means the key is no modifier, which translateEvent uses
// as its test.
int modifierKeyOf(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return WindowEvent::MOD_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return WindowEvent::MOD_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return WindowEvent::MOD_ALT;
    case SDLK_LGUI:
    case SDLK_RGUI:
        return WindowEvent::MOD_COMMAND;
    default:
        return 0;
    }
}

// SDL folds the pressed or released modifier into the state at different
// times on different systems; the other side's key (right Shift while left
// Shift goes up) still counts.
Uint16 sideBits(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LSHIFT: return KMOD_LSHIFT;
    case SDLK_RSHIFT: return KMOD_RSHIFT;
    case SDLK_LCTRL: return KMOD_LCTRL;
    case SDLK_RCTRL: return KMOD_RCTRL;
    case SDLK_LALT: return KMOD_LALT;
    case SDLK_RALT: return KMOD_RALT;
    case SDLK_LGUI: return KMOD_LGUI;
    case SDLK_RGUI: return KMOD_RGUI;
    default: return 0;
    }
}

} // namespace

uint32_t characterOf(SDL_Keycode key)
{
    // The table goes first because Backspace and Delete have small positive SDL codes, which the
    // last rule would otherwise return unchanged.
    for (const KeyEntry& entry : KEYS)
        if (entry.key == key)
            return entry.character;
    // SDL numbers F1 to F12 in a row, so F3 becomes CODE_F1 + 2. Their codes carry the scancode
    // mask, so the rule below would refuse them.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return WindowEvent::CODE_F1 + uint32_t(key - SDLK_F1);
    // Printable keys and the control characters (Return, Escape, Tab) are
    // their own character; scancode-only keys have the mask bit set.
    if (key > 0 && key < 0x110000 && !(key & SDLK_SCANCODE_MASK))
        return uint32_t(key);
    // Reached by scancode-only keys outside the table, such as Caps Lock or F13.
    return 0;
}

// Each KMOD constant tested here covers the left and the right key, so either side held sets the
// bit.
int modifiersOf(Uint16 mod)
{
    int bits = 0;
    if (mod & KMOD_SHIFT)
        bits |= WindowEvent::MOD_SHIFT;
    if (mod & KMOD_CTRL)
        bits |= WindowEvent::MOD_CONTROL;
    if (mod & KMOD_ALT)
        bits |= WindowEvent::MOD_ALT;
    if (mod & KMOD_GUI)
        bits |= WindowEvent::MOD_COMMAND;
    return bits;
}

bool translateEvent(const SDL_Event& event, WindowEvent& out)
{
    // Clears what a caller's reused object held before, so fields that a case does not set have
    // their defaults. This happens for refused events too.
    out = WindowEvent();
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = event.type == SDL_KEYDOWN;
        const SDL_Keycode key = event.key.keysym.sym;
        out.type = down ? WindowEvent::KEY_DOWN : WindowEvent::KEY_UP;
        out.windowId = event.key.windowID;
        out.repeat = event.key.repeat != 0;
        out.modifierKey = modifierKeyOf(key);
        Uint16 mod = event.key.keysym.mod;
        // Makes the state the one after this event, whatever SDL reported. Left Shift going up
        // while right Shift is held removes KMOD_LSHIFT but leaves KMOD_RSHIFT, so MOD_SHIFT stays
        // set; with no other Shift held it is cleared.
        if (out.modifierKey)
            mod = down ? Uint16(mod | sideBits(key)) : Uint16(mod & ~sideBits(key));
        out.modifiers = modifiersOf(mod);
        out.character = out.modifierKey ? 0 : characterOf(key);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.type = event.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::MOUSE_DOWN : WindowEvent::MOUSE_UP;
        out.windowId = event.button.windowID;
        // SDL's own button number passes through unchanged.
        out.button = event.button.button;
        out.x = event.button.x;
        out.y = event.button.y;
        return true;
    case SDL_MOUSEMOTION:
        out.type = WindowEvent::MOUSE_MOVE;
        out.windowId = event.motion.windowID;
        out.x = event.motion.x;
        out.y = event.motion.y;
        out.dx = event.motion.xrel;
        out.dy = event.motion.yrel;
        return true;
    case SDL_MOUSEWHEEL: {
        float amount = float(event.wheel.y);
#if SDL_VERSION_ATLEAST(2, 0, 18)
        // The precise value keeps fractions of a step from smooth wheels and touchpads, which the
        // integer y may give as 0. When it is 0, the integer amount stands.
        if (event.wheel.preciseY != 0.f)
            amount = event.wheel.preciseY;
#endif
        // SDL marks the direction as flipped when the system reverses scrolling; negating gives
        // the same sign for the same wheel movement in both settings.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            amount = -amount;
        out.type = WindowEvent::WHEEL;
        out.windowId = event.wheel.windowID;
        out.wheel = amount;
        return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        out.type = event.type == SDL_FINGERDOWN     ? WindowEvent::TOUCH_DOWN
                   : event.type == SDL_FINGERMOTION ? WindowEvent::TOUCH_MOVE
                                                    : WindowEvent::TOUCH_UP;
#if SDL_VERSION_ATLEAST(2, 0, 12)
        // With an SDL older than 2.0.12 the field does not exist, and windowId keeps its default.
        out.windowId = event.tfinger.windowID;
#endif
        // Finger ids are unique per device only; two devices may both have
        // finger 0.
        out.touchId = int64_t(uint64_t(event.tfinger.fingerId) ^ (uint64_t(event.tfinger.touchId) * 0x9E3779B97F4A7C15ull));
        // SDL gives finger positions as fractions of the window, normally 0 to 1, unlike the mouse
        // cases' coordinates: 0.5 is the middle.
        out.touchX = event.tfinger.x;
        out.touchY = event.tfinger.y;
        return true;
    case SDL_WINDOWEVENT:
        out.windowId = event.window.windowID;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = WindowEvent::FOCUS_GAINED; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.type = WindowEvent::FOCUS_LOST; return true;
        // SDL sends SIZE_CHANGED for changes by the program as well as by the user. RESIZED may
        // follow it for the same change and falls to the default, so one change is not told twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.type = WindowEvent::RESIZED;
            out.width = event.window.data1;
            out.height = event.window.data2;
            return true;
        case SDL_WINDOWEVENT_CLOSE: out.type = WindowEvent::CLOSE; return true;
        case SDL_WINDOWEVENT_MINIMIZED: out.type = WindowEvent::MINIMIZED; return true;
        case SDL_WINDOWEVENT_RESTORED: out.type = WindowEvent::RESTORED; return true;
        case SDL_WINDOWEVENT_EXPOSED: out.type = WindowEvent::EXPOSED; return true;
        case SDL_WINDOWEVENT_SHOWN: out.type = WindowEvent::SHOWN; return true;
        default: return false;
        }
    case SDL_QUIT:
        out.type = WindowEvent::QUIT;
        return true;
    default:
        // Just the first user event type wakes the shell; types above SDL_USEREVENT are refused.
        if (event.type == SDL_USEREVENT) {
            out.type = WindowEvent::WAKE;
            return true;
        }
        return false;
    }
}

} // namespace platform
