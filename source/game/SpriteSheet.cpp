/*
 * Fills a sheet from a container file, a headerless file or calls at run time, and lets go of its
 * sprites. Both file constructors go through load, which hands each body to readBody; that sets
 * the image and then passes each record through checkRectangle to createSprite. Sprites are
 * counted and point back at the sheet, so the destructor, createSprite and removeSprite call
 * release on a sprite before dropping it.
 */
#include "game/SpriteSheet.h"
#include "game/ContainerReader.h"
#include "gr/Context.h"
#include "io/IOException.h"
#include "io/PathName.h"
#include "lang/String.h"

namespace game
{

SpriteSheet::SpriteSheet(gr::Image* image) : m_image(image) {}

SpriteSheet::SpriteSheet(gr::Context* context, const std::string& fileName)
{
    ContainerReader reader(fileName);
    load(context, reader);
}

SpriteSheet::SpriteSheet(gr::Context* context, ContainerReader& file) { load(context, file); }

void SpriteSheet::load(gr::Context* context, ContainerReader& reader)
{
    if (reader.readHeader()) {
        while (reader.findChunk(ContainerReader::tag("SPRT"), 1, 1))
            readBody(context, reader);
    } else {
        readBody(context, reader);
    }
}

SpriteSheet::~SpriteSheet()
{
    // Sprites held elsewhere stop drawing; the rest go before the image they
    // were cut from.
    for (auto& entry : m_sprites)
        entry.second->release();
    m_sprites.clear();
    m_image = nullptr;
}

void SpriteSheet::readBody(gr::Context* context, ContainerReader& reader)
{
    io::DataInputStream& in = reader.data();
    const std::string imageName = in.readUTF();
    const io::PathName folder = io::PathName(reader.fileName()).parent();
    // Has to come before the records: their check needs the image's size, and a sprite takes its
    // texture coordinates from the sheet's image as it is made.
    m_image = context->createImagefromBundle(io::PathName(folder.path, imageName.c_str()).path);
    const int imageWidth = m_image->width();
    const int imageHeight = m_image->height();
    const int count = ContainerReader::records(in.readShort());
    for (int i = 0; i < count; ++i) {
        const std::string name = in.readUTF();
        const int x = in.readShort();
        const int y = in.readShort();
        const int width = in.readShort();
        const int height = in.readShort();
        const int pivotX = in.readShort();
        const int pivotY = in.readShort();
        // A bad rectangle throws here and leaves the sprites of earlier records in the map.
        checkRectangle(name, x, y, width, height, imageWidth, imageHeight, reader.fileName());
        createSprite(name, x, y, width, height, pivotX, pivotY);
    }
}

void SpriteSheet::checkRectangle(const std::string& name, int x, int y, int width, int height, int imageWidth,
    int imageHeight, const std::string& fileName)
{
    // Touching the far edge is allowed: in an image 64 wide, x 48 passes with width 16 and throws
    // with width 17. A width or height of 0 passes too.
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > imageWidth || y + height > imageHeight)
        throw io::IOException(lang::Format("Sprite \"{0}\" lies outside its image in {1}",
            lang::string::printable(name), fileName));
}

Sprite* SpriteSheet::createSprite(const std::string& name, int x, int y, int width, int height, int pivotX,
    int pivotY)
{
    lang::Ptr<Sprite> sprite(new Sprite(this, name, x, y, width, height, pivotX, pivotY));
    lang::Ptr<Sprite>& slot = m_sprites[name];
    // The old sprite may have holders elsewhere; without this it would go on pointing at a sheet
    // that no longer lists it.
    if (slot)
        slot->release();
    slot = sprite;
    return sprite.get();
}

void SpriteSheet::removeSprite(const std::string& name)
{
    const auto it = m_sprites.find(name);
    if (it == m_sprites.end())
        return;
    it->second->release();
    m_sprites.erase(it);
}

Sprite* SpriteSheet::getSprite(const std::string& name) const
{
    const auto it = m_sprites.find(name);
    return it == m_sprites.end() ? nullptr : it->second.get();
}

int SpriteSheet::getWidth() const { return m_image ? m_image->width() : 0; }

int SpriteSheet::getHeight() const { return m_image ? m_image->height() : 0; }

} // namespace game
