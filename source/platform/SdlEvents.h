#pragma once

#include "platform/WindowEvent.h"

#include <SDL.h>

namespace platform
{

// Turns one SDL event into a WindowEvent; false for events the shell does
// not use. Resize events carry the window size in points; Desktop replaces
// it with the drawable size.
bool translateEvent(const SDL_Event& event, WindowEvent& out);

// The character code of an SDL key (see WindowEvent), 0 when it has none.
uint32_t characterOf(SDL_Keycode key);

// The WindowEvent::Modifier bits of SDL's modifier state.
int modifiersOf(Uint16 mod);

} // namespace platform
