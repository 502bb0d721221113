#pragma once

#include <string>

namespace game
{

class Sprite;

// Finds loaded sprites by name; composite sprite sets find their parts through
// it while loading.
class SpriteProvider
{
public:
    // Null when no sprite of that name is loaded.
    virtual Sprite* getSprite(const std::string& name) = 0;

protected:
    ~SpriteProvider() {}
};

} // namespace game
