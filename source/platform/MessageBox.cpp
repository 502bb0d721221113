/*
 * Builds an SDL message box from a title, a text and button labels, waits for the answer and
 * returns the index of the chosen button. Where no box is shown, the text goes to standard error
 * and the result is -1.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace platform
{

int MessageBox::show(const std::string& title, const std::string& text, const std::vector<std::string>& buttons,
                     int escapeButton)
{
    const int count = int(buttons.size());
    if (escapeButton < 0 || escapeButton >= count)
        escapeButton = 0;

    std::vector<SDL_MessageBoxButtonData> data(buttons.size());
    for (int i = 0; i < count; ++i) {
        data[i].flags = 0;
        if (i == 0)
            data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == escapeButton)
            data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        // The id is the button's index, so what SDL writes to pressed is already the value to
        // return.
        data[i].buttonid = i;
        // SDL gets borrowed pointers here: buttons must stay unchanged until SDL_ShowMessageBox
        // returns.
        data[i].text = buttons[i].c_str();
    }

    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = nullptr;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = count;
    box.buttons = data.data();
    box.colorScheme = nullptr;

    // Test runs set TUMBLE_NO_MESSAGE_BOXES: no box waits there for a person.
    const char* noBoxes = std::getenv("TUMBLE_NO_MESSAGE_BOXES");
    const bool allowed = !noBoxes || !*noBoxes;
    int pressed = -1;
    // The tests run left to right, so SDL is not asked when there are no buttons or boxes are
    // turned off.
    if (count == 0 || !allowed || SDL_ShowMessageBox(&box, &pressed) != 0) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        std::fflush(stderr);
        return -1;
    }
    // Closed through the window manager.
    if (pressed < 0 || pressed >= count)
        pressed = escapeButton;
    return pressed;
}

} // namespace platform
