/*
 * Turns image bytes held in memory into sprites that the resource manager can find by sheet and
 * sprite name. Both creation paths end alike: pixels are copied into a new image, wholeImageSheet
 * wraps it in a sheet with a single sprite, and addSpriteSheet registers that sheet. One path
 * decodes the bytes level by level first, the other copies raw pixels straight in. Standard
 * exceptions thrown inside the try blocks are logged and become false, so they do not reach the
 * caller.
 */
#include "scene/SpriteImages.h"

#include "HostNumbers.h"

#include "game/Resources.h"
#include "game/SpriteSheet.h"
#include "gr/Context.h"
#include "gr/Image.h"
#include "gr/Texture.h"
#include "img/ImageReader.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/log.h"

#include <climits>
#include <exception>
#include <vector>

namespace
{

void logFailure(const std::string& sprite, const std::string& sheet)
{
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "Failed to create image %s for sheet %s!\n",
                   sprite.c_str(), sheet.c_str());
}

// A sheet over the image with one sprite covering it, pivot at the given
// fractions of its size.
lang::Ptr<game::SpriteSheet> wholeImageSheet(gr::Image* image, const std::string& sprite, float pivotX, float pivotY,
                                             game::Sprite** made)
{
    lang::Ptr<game::SpriteSheet> sheet(new game::SpriteSheet(image));
    // The pivot is scaled by the size before it goes to truncateToInt: a width of 101 with pivotX
    // 0.5 passes 50.5, not a rounded fraction.
    const int width = image->width();
    const int height = image->height();
    *made = sheet->createSprite(sprite, 0, 0, width, height, truncateToInt(float(width) * pivotX),
                                truncateToInt(float(height) * pivotY));
    return sheet;
}

} // namespace

SpriteImages::SpriteImages(gr::Context* context, game::Resources* resources)
    : m_context(context), m_resourceManager(resources)
{
}

bool SpriteImages::hasSpriteImage(const std::string& sprite, const std::string& sheet) const
{
    if (!m_resourceManager)
        return false;
    // The sheet is looked up first, so a known sprite name under a different sheet name gives
    // false.
    const game::SpriteSheet* found = m_resourceManager->getSpriteSheet(sheet);
    return found && found->getSprite(sprite);
}

bool SpriteImages::createSpriteImage(const void* data, int length, io::FileFormat format, const std::string& sprite,
                                const std::string& sheet, float pivotX, float pivotY)
{
    if (format != io::JPG)
        return false;
    try {
        // Thrown rather than returned, so that missing inputs take the same logged exit as a
        // decoding failure.
        if (!m_context || !m_resourceManager || !data || length <= 0)
            throw lang::Exception(lang::Format("Nothing to make sprite {0} from", sprite));
        lang::Ptr<io::InputStream> in(new io::ByteArrayInputStream(data, length));
        img::ImageReader reader(in, format);
        // A reader that reports no mip levels still has its base surface, so at least one level is
        // copied. createImage is given levels - 1, which is 0 for a single surface.
        const int levels = reader.mipLevels() > 0 ? reader.mipLevels() : 1;
        lang::Ptr<gr::Image> image(m_context->createImage(reader.surfaceWidth(), reader.surfaceHeight(), levels - 1,
                                                          reader.format(), gr::Context::UsageFlags(0)));
        if (!image)
            throw lang::Exception(lang::Format("No image for sprite {0}", sprite));
        if (gr::Texture* texture = image->getTexture())
            texture->setName(sprite);
        // The format is taken from the image that was made, not from the reader, and it governs
        // the buffer size, the pitch and the copy alike.
        const gr::SurfaceFormat pixelFormat = image->format();
        for (int level = 0; level < levels; ++level) {
            const int w = reader.surfaceWidth();
            const int h = reader.surfaceHeight();
            // Each level gets a buffer of its own, sized from the dimensions the reader reports at
            // that moment, and zeroed before it is read into.
            std::vector<unsigned char> pixels(pixelFormat.getBufferSize(w, h), 0);
            const int pitch = int(pixelFormat.getMemoryUsage(w, 1));
            reader.readSurface(pixels.data(), pitch, w, h, pixelFormat, nullptr, gr::SurfaceFormat());
            image->blt(0, 0, pixels.data(), pitch, level, w, h, pixelFormat);
        }
        game::Sprite* made = nullptr;
        lang::Ptr<game::SpriteSheet> built = wholeImageSheet(image.get(), sprite, pivotX, pivotY, &made);
        m_resourceManager->addSpriteSheet(sheet, built.get());
        return true;
    } catch (const std::exception&) {
        logFailure(sprite, sheet);
        return false;
    }
}

bool SpriteImages::createSpriteFromData(const void* pixels, int width, int height, const std::string& sprite,
                                   const std::string& sheet, float pivotX, float pivotY)
{
    if (!pixels || width <= 0 || height <= 0)
        return false;
    try {
        if (!m_context || !m_resourceManager)
            return false;
        // The row pitch is width * 4 in an int. The largest width let through is 536870911, whose
        // pitch of 2147483644 still fits; one more would overflow.
        if (width > INT_MAX / 4)
            throw lang::Exception(lang::Format("Sprite {0} is {1} pixels wide", sprite, width));
        const gr::SurfaceFormat format(gr::SurfaceFormat::A8B8G8R8);
        lang::Ptr<gr::Image> image(m_context->createImage(width, height, 0, format, gr::Context::UsageFlags(0)));
        if (!image)
            return false;
        image->blt(0, 0, pixels, width * 4, 0, width, height, format);
        game::Sprite* made = nullptr;
        lang::Ptr<game::SpriteSheet> built = wholeImageSheet(image.get(), sprite, pivotX, pivotY, &made);
        // A sheet without its sprite is not registered, and the result is then false.
        if (made)
            m_resourceManager->addSpriteSheet(sheet, built.get());
        return made != nullptr;
    } catch (const std::exception&) {
        logFailure(sprite, sheet);
        return false;
    }
}
