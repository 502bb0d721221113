#pragma once

#include "game/Sprite.h"
#include "gr/Image.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <map>
#include <string>

namespace gr
{
class Context;
}

namespace game
{

class ContainerReader;

// One image and the named sprites cut from it. Loaded from a sheet file (a
// "ZQ4T" container with "SPRT" chunks, or the older headerless layout) or built
// over an image made at run time. Sprites are kept in byte-wise name order.
//
// "SPRT" body (version 1): UTF image name, relative to the sheet file's folder;
// int16 count; count records {UTF name, int16 x, y, width, height, pivotX,
// pivotY}. The headerless layout is the same body without the version, from
// offset 0. A second "SPRT" chunk replaces the image and adds its sprites.
class SpriteSheet : public lang::Object
{
public:
    typedef std::map<std::string, lang::Ptr<Sprite>> SpriteMap;

    // An empty sheet over the image (which may be null).
    explicit SpriteSheet(gr::Image* image);
    // Loads the sheet file at fileName under the bundle root. Open, decode and
    // format failures throw. A sprite's rectangle only becomes texture
    // coordinates, so one reaching outside the image loads as it stands.
    SpriteSheet(gr::Context* context, const std::string& fileName);
    // The same from a file already in memory; the image is found beside
    // file.fileName().
    SpriteSheet(gr::Context* context, ContainerReader& file);
    ~SpriteSheet() override;

    // Stores a new sprite under its name, releasing one of that name, and
    // returns it.
    Sprite* createSprite(const std::string& name, int x, int y, int width, int height, int pivotX, int pivotY);
    // An unknown name does nothing.
    void removeSprite(const std::string& name);
    // Null when unknown.
    Sprite* getSprite(const std::string& name) const;

    gr::Image* getImage() const { return m_image.get(); }
    // The image's own size (not its texture's); 0 without an image.
    int getWidth() const;
    int getHeight() const;
    const SpriteMap& getSprites() const { return m_sprites; }

    // Reads one sheet body (after its version, or a whole headerless file)
    // into this sheet: the image from the folder of the reader's file, then
    // the sprites.
    void readBody(gr::Context* context, ContainerReader& reader);

private:
    // Declared before the sprites so that they are released first.
    lang::Ptr<gr::Image> m_image;
    SpriteMap m_sprites;

    void load(gr::Context* context, ContainerReader& reader);
};

} // namespace game
