/*
 * Loads named composites from a container stream and keeps them in a map for lookup by name. The
 * constructor walks the matching chunks, and each body resolves its sprite names through the
 * provider before a finished composite is stored. Composites can also be added, replaced or
 * removed by name afterwards.
 */
#include "game/CompoSpriteSet.h"
#include "game/ContainerReader.h"
#include "game/SpriteProvider.h"
#include "lang/Exception.h"
#include "lang/String.h"

namespace game
{

CompoSpriteSet::CompoSpriteSet() {}

CompoSpriteSet::CompoSpriteSet(io::InputStream& stream, SpriteProvider* provider)
{
    ContainerReader reader(stream);
    reader.requireHeader();
    int version = 0;
    // All matching chunks feed the same map, so a file may spread its composites over several.
    while (reader.findChunk(ContainerReader::tag("COMP"), 1, 2, &version))
        readBody(reader, version, provider);
}

CompoSpriteSet::~CompoSpriteSet() {}

void CompoSpriteSet::readBody(ContainerReader& reader, int version, SpriteProvider* provider)
{
    io::DataInputStream& in = reader.data();
    const int count = ContainerReader::records(in.readShort());
    for (int i = 0; i < count; ++i) {
        lang::Ptr<CompoSprite> compo(new CompoSprite());
        const std::string name = in.readUTF();
        const int parts = ContainerReader::records(in.readShort());
        for (int p = 0; p < parts; ++p) {
            const std::string spriteName = in.readUTF();
            // Without a provider, a composite that has any part fails here; one with no parts
            // still loads.
            Sprite* sprite = provider ? provider->getSprite(spriteName) : nullptr;
            if (!sprite)
                throw lang::Exception(lang::Format("Sprite \"{0}\" not loaded while loading {1}",
                    lang::string::printable(spriteName), reader.fileName()));
            const float x = in.readShort();
            const float y = in.readShort();
            compo->addSprite(spriteName, x, y, sprite);
        }
        // The extra records must be read although their values are dropped: the next chunk is
        // taken to start where this body's last field ended.
        if (version == 2) {
            const int extras = ContainerReader::records(in.readShort());
            for (int e = 0; e < extras; ++e) {
                in.readUTF();
                in.readShort();
                in.readShort();
            }
        }
        // Stored only once all its fields are read; a repeated name replaces the earlier
        // composite.
        m_sprites[name] = compo;
    }
}

void CompoSpriteSet::add(const std::string& name, CompoSprite* sprite) { m_sprites[name] = sprite; }

CompoSprite* CompoSpriteSet::getCompoSprite(const std::string& name) const
{
    const auto it = m_sprites.find(name);
    return it == m_sprites.end() ? nullptr : it->second.get();
}

void CompoSpriteSet::removeSprite(const std::string& name) { m_sprites.erase(name); }

} // namespace game
