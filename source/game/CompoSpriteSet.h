#pragma once

#include "game/CompoSprite.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <map>
#include <string>

namespace io
{
class InputStream;
}

namespace game
{

class ContainerReader;
class SpriteProvider;

// Named composite sprites, in byte-wise name order, read from a composite
// sprite file: a "ZQ4T" container (there is no headerless layout) with "COMP"
// chunks of version 1 or 2.
//
// "COMP" body: int16 count; count records {UTF name, int16 parts, parts x {UTF
// sprite name, int16 x, int16 y}}, and in version 2 after the parts an int16
// count of extra records of the same form, read and not used.
class CompoSpriteSet : public lang::Object
{
public:
    typedef std::map<std::string, lang::Ptr<CompoSprite>> CompoSpriteMap;

    CompoSpriteSet();
    // Reads the file from the stream; the parts' sprites are looked up through
    // the provider. A sprite it does not know throws lang::Exception
    // "Sprite \"{0}\" not loaded while loading {1}" and nothing of the file is
    // kept; format failures throw io::IOException naming the stream.
    CompoSpriteSet(io::InputStream& stream, SpriteProvider* provider);
    ~CompoSpriteSet() override;

    // Stores it under the name, releasing one of that name.
    void add(const std::string& name, CompoSprite* sprite);
    // Null when unknown.
    CompoSprite* getCompoSprite(const std::string& name) const;
    // An unknown name does nothing.
    void removeSprite(const std::string& name);
    const CompoSpriteMap& getCompoSprites() const { return m_sprites; }

private:
    CompoSpriteMap m_sprites;

    void readBody(ContainerReader& reader, int version, SpriteProvider* provider);
};

} // namespace game
