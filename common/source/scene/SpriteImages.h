#pragma once

#include "io/FileFormat.h"

#include <string>

namespace game
{
class Resources;
}
namespace gr
{
class Context;
}

// Sprites made at run time from bytes in memory, each registered into the
// resource manager as a sheet of one whole-image sprite. Not natives: for
// building sprites at run time.
class SpriteImages
{
public:
    // context and resources may be null: nothing is made.
    SpriteImages(gr::Context* context, game::Resources* resources);

    // Whether the resource manager has a sheet named sheet holding a sprite
    // named sprite.
    bool hasSpriteImage(const std::string& sprite, const std::string& sheet) const;
    // Decodes a JPEG file in memory (any other format gives false) into a new
    // image and registers it as the sheet named sheet with one whole-image
    // sprite, pivot at the given fractions of the size. Failures are logged
    // and give false.
    bool createSpriteImage(const void* data, int length, io::FileFormat format, const std::string& sprite,
                           const std::string& sheet, float pivotX, float pivotY);
    // The same from width x height A8B8G8R8 pixels, rows packed; false for
    // no pixels, a size of 0 or a context that makes no image.
    bool createSpriteFromData(const void* pixels, int width, int height, const std::string& sprite,
                              const std::string& sheet, float pivotX, float pivotY);

private:
    gr::Context* m_context;
    game::Resources* m_resourceManager;
};
