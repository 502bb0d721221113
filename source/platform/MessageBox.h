#pragma once

#include <string>
#include <vector>

namespace platform
{

// Modal message boxes without a parent window.
class MessageBox
{
public:
    // Shows title as the box's title and text as its message, with the buttons
    // in order; the first is the default (Return). Escape, or closing the box,
    // presses escapeButton (-1: the first). Blocks until answered and returns
    // the index of the pressed button, or -1 when no box could be shown (no
    // display, no buttons, or the environment variable TUMBLE_NO_MESSAGE_BOXES
    // set and not empty): the title and text are then written to standard
    // error so that they are not lost. Call it on the main thread or on the
    // thread that runs the windows' events.
    static int show(const std::string& title, const std::string& text, const std::vector<std::string>& buttons,
                    int escapeButton);
};

} // namespace platform
