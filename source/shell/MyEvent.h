#pragma once

#include <cstdint>

namespace shell
{

// One queued input record. Positions are in drawable pixels with the origin
// at the top left; the mapping to the context's orientation happens at
// delivery.
struct MyEvent
{
    enum Type
    {
        KEY_DOWN = 0,
        KEY_UP = 1,
        MOUSE_DOWN = 2,
        MOUSE_UP = 3,
        MOUSE_MOVE = 4,
        WHEEL = 5,
        TOUCH_BEGAN = 6,
        TOUCH_MOVED = 7,
        TOUCH_ENDED = 8,
        RELEASE_ALL_KEYS = 9
    };

    int type = 0;
    int x = 0;  // position or delta; 0 for keys and the wheel
    int y = 0;  // position or delta; the wheel's direction for WHEEL
    int key = 0;  // framework::App::KeyType for key records
    int64_t touch = 0;  // the finger's id for touch records

    bool operator==(const MyEvent& o) const
    {
        return type == o.type && x == o.x && y == o.y && key == o.key && touch == o.touch;
    }
};

} // namespace shell
