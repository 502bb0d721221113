/*
 * Loads game resources by name, keeps them registered, and draws or measures sprites and text with
 * them. Creating goes through load, which folds the name to a key, joins it to the data folder,
 * looks the key up unless forced, builds the object and registers it. Sheets and composite sets
 * also put their part names into one shared sprite registry, whose entries are bare pointers plus
 * the owner's key, so those names have to be removed before the owning set is let go. Text depends
 * on the current font and locale held here. Creation can also be queued and carried out one entry
 * at a time.
 */
#include "game/Resources.h"

#include "audio/AudioClip.h"
#include "audio/AudioInput.h"
#include "audio/AudioOutput.h"
#include "game/BitmapFont.h"
#include "game/CompoSprite.h"
#include "game/CompoSpriteSet.h"
#include "game/ContainerReader.h"
#include "game/IFont.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "game/SystemFont.h"
#include "game/TextGroup.h"
#include "game/TextGroupSet.h"
#include "gr/Context.h"
#include "gr/Image.h"
#include "gr/RenderState2D.h"
#include "io/BundleInputStream.h"
#include "io/ByteArrayInputStream.h"
#include "io/IOException.h"
#include "io/LoadingFile.h"
#include "io/ReadAll.h"
#include "lang/Exception.h"
#include "lang/String.h"

#include <cstdio>
#include <cstring>

namespace game
{

namespace
{

// Whether the folded name still has a ".." component, which would lead out of
// the folder it is joined to.
bool climbsOut(const std::string& key)
{
    size_t start = 0;
    // The bound includes the key's size, so an empty last component is looked at too; the step
    // past the end then stops the loop.
    while (start <= key.size()) {
        size_t end = key.find('/', start);
        if (end == std::string::npos)
            end = key.size();
        // The whole component is compared: "a/../b" is refused at its second component, while
        // "a..b" is an ordinary name.
        if (key.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The sprite provider of a composite set's load, which remembers the last
// name it did not find.
class MissingSprites final : public SpriteProvider
{
public:
    explicit MissingSprites(SpriteProvider& provider) : m_provider(provider) {}
    Sprite* getSprite(const std::string& name) override
    {
        Sprite* sprite = m_provider.getSprite(name);
        // A later successful look-up does not clear the name. createCompoSpriteSet reads it only
        // after the load has failed.
        if (!sprite)
            missing = name;
        return sprite;
    }
    std::string missing;

private:
    // A reference, not a hold: the wrapper is a local of one load and has to end before the
    // provider does.
    SpriteProvider& m_provider;
};

// Whether two names of one length differ in one byte: what a damaged byte in
// a sheet file makes of a sprite's name.
bool oneByteApart(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    size_t differences = 0;
    // Counting stops at the second difference, since the answer is settled by then. "hero" and
    // "herp" are one apart; equal names count 0 and are refused as well.
    for (size_t i = 0; i < a.size() && differences < 2; ++i)
        differences += a[i] != b[i];
    return differences == 1;
}

// The named parts of a sheet or a composite set.
const SpriteSheet::SpriteMap& parts(const SpriteSheet& sheet) { return sheet.getSprites(); }
// With this pair of overloads, unregisterNames and registerSet can be written once for both kinds
// of set.
const CompoSpriteSet::CompoSpriteMap& parts(const CompoSpriteSet& set) { return set.getCompoSprites(); }

// The object registered under name, or null.
template <class Registry>
auto registered(const Registry& registry, const std::string& name) -> decltype(registry.begin()->second.get())
{
    // The name is compared as it stands, without folding, so callers have to pass the form it was
    // registered in. The answer is a bare pointer that the registry goes on holding.
    const auto it = registry.find(name);
    return it == registry.end() ? nullptr : it->second.get();
}

} // namespace

// The wide clip rectangle is only this object's own value; the context's render state is first
// written by setClipRect. The factory and the lister are kept as callables, and their users test
// them for being empty.
Resources::Resources(gr::Context* context)
    : m_context(context), m_clipRect(-10000, -10000, 10000, 10000), m_locale("en_EN"),
      m_systemFontFactory([](gr::Context* c, const std::string& fontName, int size, uint32_t colour, int style) {
          // The cast keeps the 32 bits of the colour, so 0xFFFFFFFF is passed as -1.
          return lang::Ptr<IFont>(new SystemFont(c, fontName, size, int(colour), style));
      }),
      m_systemFontLister([] { return SystemFont::getAvailableFontNames(); })
{
}

Resources::~Resources()
{
    m_queue.clear();
    // Cleared before the sets, because its entries are bare pointers to sprites that the sets
    // hold.
    m_spriteRegistry.clear();
    m_audioClips.clear();
    m_fonts.clear();
    m_compoSpriteSets.clear();
    m_spriteSheets.clear();
    m_textGroupSets.clear();
    m_locale.clear();
    m_fontName.clear();
    m_root = io::PathName();
    m_font = nullptr;
    m_audioInput = nullptr;
    m_audioOutput = nullptr;
}

// Affects later loads only. What is registered stays under its key, and an unforced create still
// answers with it even if the new folder has another file of that name.
void Resources::setPath(const std::string& dir) { m_root = io::PathName(dir); }

// The result serves as registry key and as relative path, so spellings that PathName folds
// together share one entry.
std::string Resources::normalise(const std::string& name) { return io::PathName(name).path; }

std::string Resources::filePath(const std::string& key) const
{
    // Expects a folded key. The check comes before the join, as the key's own components could not
    // be told from those of the root afterwards.
    if (climbsOut(key))
        throw io::IOException(lang::Format("Resource name leaves the data folder: {0}", key));
    return io::PathName(m_root.path, key.c_str()).path;
}

// Sheets and composite sets

template <class Set> void Resources::unregisterNames(const Set& set)
{
    // The names come from the set's own map, so this has to run while the set is still held.
    for (const auto& part : parts(set))
        m_spriteRegistry.erase(part.first);
}

template <class Set>
void Resources::registerSet(std::map<std::string, lang::Ptr<Set>>& sets, const std::string& key,
    const lang::Ptr<Set>& set)
{
    // The names of a replaced set go first. If the old one had "a" and "b" and the new one has
    // only "a", then "b" would otherwise be left pointing into a set that is no longer held.
    const auto old = sets.find(key);
    if (old != sets.end())
        unregisterNames(*old->second);
    // A part name that another set already registered is taken over by this one. The key is stored
    // with it so that the owner can be found from a part.
    for (const auto& part : parts(*set))
        m_spriteRegistry[part.first] = SpriteEntry{part.second.get(), key};
    // Comes last, because the assignment drops the registry's hold on the old set, whose names
    // were needed above.
    sets[key] = set;
}

// A plain member with the signature that load expects for its add step; registerCompoSpriteSet
// plays the same role.
void Resources::registerSheet(const std::string& key, const lang::Ptr<SpriteSheet>& sheet)
{
    registerSet(m_spriteSheets, key, sheet);
}

void Resources::registerCompoSpriteSet(const std::string& key, const lang::Ptr<CompoSpriteSet>& set)
{
    registerSet(m_compoSpriteSets, key, set);
}

// The three callables differ by kind: found looks a key up or gives null, make builds from the
// path, and add registers. Because make runs before add, a file that fails to build leaves the
// registries as they were, and after a failed forced reload the old object is still in use.
template <class T, class Make>
T* Resources::load(const std::string& name, bool force, T* (Resources::*found)(const std::string&) const, Make make,
    void (Resources::*add)(const std::string&, const lang::Ptr<T>&))
{
    const std::string key = normalise(name);
    // Computed before the look-up, so a name that leaves the data folder raises even if something
    // is registered under it.
    const std::string path = filePath(key);
    if (!force)
        if (T* registered = (this->*found)(key))
            return registered;
    // A failure names the file in the report that shows it.
    const std::string file = io::LoadingFile::bundleFile(path);
    const lang::Ptr<T> object = io::LoadingFile::run(file, [&] { return make(path); });
    // Run with the file's name as well, since adding can read too: registerTextGroupSet loads the
    // locale codes at this point.
    io::LoadingFile::run(file, [&] { (this->*add)(key, object); });
    // The local hold ends here and the registry's remains, so the pointer is good until the
    // resource is released or replaced.
    return object.get();
}

// A forced reload drops the registry's hold on the old sheet, so sheet and sprite pointers
// obtained earlier should be fetched again.
SpriteSheet* Resources::createSpriteSheet(const std::string& name, bool force)
{
    return load(name, force, &Resources::getSpriteSheet,
        [this](const std::string& path) { return lang::Ptr<SpriteSheet>(new SpriteSheet(m_context, path)); },
        &Resources::registerSheet);
}

CompoSpriteSet* Resources::createCompoSpriteSet(const std::string& name, bool force)
{
    return load(name, force, &Resources::getCompoSpriteSet,
        [this](const std::string& path) {
            io::BundleInputStream file(path);
            // The file is read whole, up to the reader's size limit, before parsing starts. The
            // stream keeps the file's description as its own name.
            io::ByteArrayInputStream whole(io::readAll(file, ContainerReader::MAX_FILE_SIZE), file.toString());
            // Parts are looked up among the sprites registered so far, so the sheets that have
            // them must be created before the composite set.
            MissingSprites provider(*this);
            try {
                return lang::Ptr<CompoSpriteSet>(new CompoSpriteSet(whole, &provider));
            } catch (lang::Exception& e) {
                // Only a failure with an unfound part gets the extra note. The exception is caught
                // by reference and rethrown with a bare throw, so the note travels on the same
                // object.
                if (!provider.missing.empty())
                    noteDamagedSprite(e, path, provider.missing);
                throw;
            }
        },
        &Resources::registerCompoSpriteSet);
}

void Resources::noteDamagedSprite(lang::Exception& failure, const std::string& path, const std::string& name)
{
    // A part that no sheet has, while a loaded sheet has a name one byte away
    // from it: the damage is more likely in that sheet than in the set,
    // unless the part's name is plainly damaged itself.
    if (lang::string::printable(name) != name)
        return;
    for (const auto& entry : m_spriteRegistry) {
        // A candidate must be a plain sprite, one byte away, whose owner is still a registered
        // sheet. For a missing "hero_1" a registered "hero_3" qualifies, though it may just be a
        // neighbour, which is why the message says "may".
        if (!entry.second.as<Sprite>() || !oneByteApart(entry.first, name) || !m_spriteSheets.count(entry.second.owner))
            continue;
        std::string sheet = entry.second.owner;
        // filePath raises for a key that leaves the data folder, which a sheet added directly can
        // have. The bare key is then used, so that this error does not take the place of the one
        // being reported.
        try {
            sheet = io::LoadingFile::bundleFile(filePath(sheet));
        } catch (const lang::Exception&) {
        }
        io::LoadingFile::name(failure, io::LoadingFile::bundleFile(path),
            "The sprite may be damaged in " + sheet + ", which has \"" + lang::string::printable(entry.first) +
                "\" instead");
        // The first match is enough; further candidates are not listed.
        return;
    }
}

void Resources::addSpriteSheet(const std::string& name, SpriteSheet* sheet)
{
    // Held before registration, so the sheet has an owner if registering raises. The name is
    // stored as given, whereas createSpriteSheet and releaseSpriteSheet fold theirs, so it should
    // already be in folded form.
    const lang::Ptr<SpriteSheet> held(sheet);
    registerSheet(name, held);
}

void Resources::addCompoSpriteSet(const std::string& name, CompoSpriteSet* set)
{
    const lang::Ptr<CompoSpriteSet> held(set);
    registerCompoSpriteSet(name, held);
}

void Resources::captureSprite(const std::string& name)
{
    const auto it = m_spriteSheets.find(name);
    // A repeated capture refills the image of the existing sheet, so sprites already made from it
    // stay registered. A sheet without an image is left alone.
    if (it != m_spriteSheets.end()) {
        if (gr::Image* image = it->second->getImage())
            m_context->capture(image);
        return;
    }
    // A new window-sized image, the caller's to hold.
    lang::Ptr<gr::Image> image(m_context->capture(static_cast<gr::Image*>(nullptr)));
    if (!image)
        throw lang::Exception(lang::Format("Cannot capture the frame into sprite {0}", name));
    lang::Ptr<SpriteSheet> sheet(new SpriteSheet(image.get()));
    // The sprite covers the whole image and has the same name as its sheet. It must be created
    // before registerSheet, which copies the part names the sheet has at that moment.
    sheet->createSprite(name, 0, 0, image->width(), image->height(), 0, 0);
    registerSheet(name, sheet);
}

// Fonts and texts

BitmapFont* Resources::findBitmapFont(const std::string& key) const
{
    // The registry also holds system fonts; only a bitmap font is answered.
    return dynamic_cast<BitmapFont*>(getRegisteredFont(key));
}

// Replaces whatever font had the key, a system font included, since findBitmapFont does not report
// one to load.
void Resources::registerBitmapFont(const std::string& key, const lang::Ptr<BitmapFont>& font) { m_fonts[key] = font; }

BitmapFont* Resources::createBitmapFont(const std::string& name, bool force)
{
    return load(name, force, &Resources::findBitmapFont,
        [this](const std::string& path) { return lang::Ptr<BitmapFont>(new BitmapFont(m_context, path)); },
        &Resources::registerBitmapFont);
}

IFont* Resources::createSystemFont(const std::string& name, const std::string& fontName, int size, uint32_t colour,
    bool force)
{
    if (!force) {
        // Any font under the name is answered, a bitmap font too, and the size and colour asked
        // for are then ignored. A script that changes them has to force the creation.
        const auto it = m_fonts.find(name);
        if (it != m_fonts.end())
            return it->second.get();
    }
    if (!m_systemFontFactory)
        throw lang::Exception(lang::Format("System fonts are not available to create font {0}", name));
    lang::Ptr<IFont> font = m_systemFontFactory(m_context, fontName, size, colour, 0);
    // Both failures raise before the registry is touched, so an earlier font of that name stays
    // available.
    if (!font)
        throw lang::Exception(lang::Format("System font {0} could not be created", fontName));
    m_fonts[name] = font;
    return font.get();
}

std::vector<std::string> Resources::getAvailableSystemFonts() const
{
    // Without a lister the answer is an empty list, not an error.
    return m_systemFontLister ? m_systemFontLister() : std::vector<std::string>();
}

void Resources::registerTextGroupSet(const std::string& key, const lang::Ptr<TextGroupSet>& set)
{
    // Registered before its locale codes are read: a set whose read fails
    // stays, with no locales.
    m_textGroupSets[key] = set;
    // Since the set stays registered, a later unforced create answers with it and does not read
    // the codes again.
    set->loadLocaleCodes();
}

TextGroupSet* Resources::createTextGroupSet(const std::string& name, bool force)
{
    return load(name, force, &Resources::getTextGroupSet,
        [](const std::string& path) { return lang::Ptr<TextGroupSet>(new TextGroupSet(path)); },
        &Resources::registerTextGroupSet);
}

void Resources::useFont(const std::string& name)
{
    const auto it = m_fonts.find(name);
    // An unknown name is ignored and the previous font stays current.
    if (it == m_fonts.end())
        return;
    // The font is held, not looked up by name at each use. After a forced reload under the same
    // name the old one is still drawn with until useFont is called again.
    m_font = it->second;
    m_fontName = name;
}

// Loads nothing: the code is only used by the next getString to pick the text group.
void Resources::useLocale(const std::string& code) { m_locale = code; }

void Resources::loadLocale(const std::string& setName, const std::string& locale)
{
    TextGroupSet* set = getTextGroupSet(setName);
    if (!set)
        return;
    io::LoadingFile::run(io::LoadingFile::bundleFile(set->getPath()), [&] {
        // Released before the new group is read, so if that read fails the released texts are not
        // brought back.
        set->releaseTextGroup("ALL");
        set->loadTextGroup(locale);
    });
}

std::string Resources::getString(const std::string& setName, const std::string& id) const
{
    const TextGroupSet* set = getTextGroupSet(setName);
    // Without the set the id itself is the text: "play" from an unregistered set is drawn as
    // "play", with no error.
    if (!set)
        return id;
    return set->getTextGroup(m_locale)->get(id);
}

IFont* Resources::currentFont(const char* message) const
{
    if (!m_font)
        throw lang::Exception(lang::Format(message));
    return m_font.get();
}

void Resources::drawString(const std::string& setName, const std::string& id, float x, float y, Anchor anchor)
{
    // The font is checked before the text is looked up, so a missing font is the first error a
    // caller sees.
    IFont* font = currentFont("No font is set while trying to draw string");
    font->drawString(m_context, getString(setName, id), x, y, anchor);
}

void Resources::drawString(const std::string& setName, const std::string& id, int first, int count, float x,
    float y, Anchor anchor)
{
    IFont* font = currentFont("No font is set while trying to draw string");
    // The range applies to the looked-up text, not to the id, so its length can change with the
    // locale.
    font->drawString(m_context, getString(setName, id), first, count, x, y, anchor);
}

void Resources::drawNumber(float value, int decimals, float x, float y, Anchor anchor)
{
    if (decimals > 9)
        throw lang::Exception(lang::Format("drawNumber supports only digits up to 9, trying to use {0}", decimals));
    // Large enough for the longest case: a float has at most 39 digits before the point, and with
    // sign, point, 9 decimals and the terminator that makes 51 characters.
    char text[64];
    // Zero or negative decimals cut the fraction off, so 3.9 becomes "3". With decimals the value
    // is rounded, so 2.999 with two becomes "3.00".
    if (decimals <= 0)
        std::snprintf(text, sizeof(text), "%d", int(value));
    else
        std::snprintf(text, sizeof(text), "%.*f", decimals, double(value));
    const std::string s(text);
    drawString("", s, 0, int(s.size()), x, y, anchor);
}

int Resources::getStringWidth(const std::string& text, int first, int count) const
{
    return currentFont("No font is set while trying to get string width")->getStringWidth(text, first, count);
}

int Resources::getFontMaxAscending() const
{
    return currentFont("No font is set while trying to get font max ascending")->getMaxAscending();
}

int Resources::getFontMaxDescending() const
{
    return currentFont("No font is set while trying to get font max descending")->getMaxDescending();
}

int Resources::getFontLeading() const
{
    return currentFont("No font is set while trying to get font leading")->getLeading();
}

int Resources::getFontTracking() const
{
    return currentFont("No font is set while trying to get font tracking")->getTracking();
}

int Resources::getFontHeight() const
{
    const IFont* font = currentFont("No font is set while trying to get font height!");
    // The leading is not included: an ascent of 20 and a descent of 6 give 26, whatever the
    // leading is.
    return font->getMaxAscending() + font->getMaxDescending();
}

// The queue

void Resources::queueOnce(const std::string& name, int type)
{
    // Names are compared without the type, so the first request for a name wins even when the
    // second is for another kind of resource.
    for (const QueueEntry& entry : m_queue)
        if (entry.name == name)
            return;
    m_queue.push_back(QueueEntry{name, std::string(), type});
}

void Resources::queueCreateSpriteSheet(const std::string& name) { queueOnce(name, QueueEntry::SPRITE_SHEET); }

void Resources::queueCreateCompoSpriteSet(const std::string& name) { queueOnce(name, QueueEntry::COMPO_SPRITE_SET); }

void Resources::queueCreateBitmapFont(const std::string& name) { queueOnce(name, QueueEntry::BITMAP_FONT); }

void Resources::queueCreateTextGroupSet(const std::string& name) { queueOnce(name, QueueEntry::TEXT_GROUP_SET); }

void Resources::queueCreateAudio(const std::string& file, const std::string& name)
{
    // Here the clip name decides, not the file, so one file can be queued under two clip names.
    for (const QueueEntry& entry : m_queue)
        if (entry.clipName == name)
            return;
    m_queue.push_back(QueueEntry{file, name, QueueEntry::AUDIO});
}

void Resources::loadQueued()
{
    if (m_queue.empty())
        return;
    // Copied and removed before it is created. If the creation raises, the entry is gone, and the
    // next call goes on with the one after it.
    const QueueEntry entry = m_queue.front();
    m_queue.erase(m_queue.begin());
    // Entries are taken in the order they were queued, so sheets have to be queued ahead of the
    // composite sets that use them. Nothing is forced: a resource created in the meantime is kept.
    switch (entry.type) {
    case QueueEntry::SPRITE_SHEET: createSpriteSheet(entry.name, false); break;
    case QueueEntry::COMPO_SPRITE_SET: createCompoSpriteSet(entry.name, false); break;
    case QueueEntry::BITMAP_FONT: createBitmapFont(entry.name, false); break;
    case QueueEntry::TEXT_GROUP_SET: createTextGroupSet(entry.name, false); break;
    case QueueEntry::AUDIO: createAudio(entry.name, entry.clipName, true); break;
    default: break;
    }
}

void Resources::loadAllQueued()
{
    // An exception ends the loop with the remaining entries still queued; calling again continues
    // after the one that failed.
    while (!m_queue.empty())
        loadQueued();
}

// Release

template <class Set> void Resources::releaseSet(std::map<std::string, lang::Ptr<Set>>& sets, const std::string& name)
{
    // The name is folded as load does it, so the spelling used to create a set also releases it.
    // An unknown name is ignored.
    const auto it = sets.find(normalise(name));
    if (it == sets.end())
        return;
    // Has to precede the erase, which drops the hold on the sprites that the registry entries
    // point to.
    unregisterNames(*it->second);
    sets.erase(it);
}

void Resources::releaseSpriteSheet(const std::string& name) { releaseSet(m_spriteSheets, name); }

void Resources::releaseCompoSpriteSet(const std::string& name) { releaseSet(m_compoSpriteSets, name); }

// If it is the current font, m_font still holds it, and text is drawn with it until useFont names
// another.
void Resources::releaseFont(const std::string& name) { m_fonts.erase(normalise(name)); }

void Resources::releaseTextGroupSet(const std::string& name) { m_textGroupSets.erase(normalise(name)); }

void Resources::releaseAudio(const std::string& name)
{
    const auto it = m_audioClips.find(name);
    if (it == m_audioClips.end())
        return;
    // Playback is stopped while the clip is still held, so that the output is not left playing a
    // clip that has been let go.
    if (m_audioOutput)
        m_audioOutput->stopClip(it->second.get());
    m_audioClips.erase(it);
}

void Resources::releaseAudioOutput() { m_audioOutput = nullptr; }

void Resources::releaseAudioInput() { m_audioInput = nullptr; }

// Look-up

const Resources::SpriteEntry* Resources::findEntry(const std::string& name) const
{
    const auto it = m_spriteRegistry.find(name);
    // Points into the registry, so it must not be kept across a call that registers or releases a
    // set.
    return it == m_spriteRegistry.end() ? nullptr : &it->second;
}

Sprite* Resources::getSprite(const std::string& name)
{
    const SpriteEntry* entry = findEntry(name);
    // A composite's name gives null here. Composite sets find their parts through this method, so
    // a composite cannot be a part of another one.
    return entry ? entry->as<Sprite>() : nullptr;
}

CompoSprite* Resources::getCompoSprite(const std::string& name) const
{
    const SpriteEntry* entry = findEntry(name);
    return entry ? entry->as<CompoSprite>() : nullptr;
}

SpriteSheet* Resources::getSpriteSheet(const std::string& name) const
{
    return registered(m_spriteSheets, name);
}

SpriteSheet* Resources::findSpriteSheet(const std::string& spriteName) const
{
    const SpriteEntry* entry = findEntry(spriteName);
    // The kind is checked because a sheet and a composite set may be registered under the same
    // key, and the owner's key alone does not tell which map it belongs to.
    return entry && entry->as<Sprite>() ? getSpriteSheet(entry->owner) : nullptr;
}

CompoSpriteSet* Resources::getCompoSpriteSet(const std::string& name) const
{
    return registered(m_compoSpriteSets, name);
}

CompoSpriteSet* Resources::findCompoSpriteSet(const std::string& compoSpriteName) const
{
    const SpriteEntry* entry = findEntry(compoSpriteName);
    return entry && entry->as<CompoSprite>() ? getCompoSpriteSet(entry->owner) : nullptr;
}

TextGroupSet* Resources::getTextGroupSet(const std::string& name) const
{
    return registered(m_textGroupSets, name);
}

IFont* Resources::getRegisteredFont(const std::string& name) const
{
    return registered(m_fonts, name);
}

audio::AudioClip* Resources::getAudioClip(const std::string& name) const
{
    return registered(m_audioClips, name);
}

audio::AudioOutput* Resources::getAudioOutput() const { return m_audioOutput.get(); }

audio::AudioInput* Resources::getAudioInput() const { return m_audioInput.get(); }

IFont* Resources::getFont() const { return m_font.get(); }

template <class F> int Resources::measureSprite(const std::string& name, F f) const
{
    const SpriteEntry* e = findEntry(name);
    // The generic lambdas work because both kinds have the same getters. An unknown name measures
    // 0, which for a pivot is also an ordinary value.
    return e ? std::visit(f, e->object) : 0;
}

int Resources::getSpriteWidth(const std::string& name) const
{
    return measureSprite(name, [](const auto* sprite) { return sprite->getWidth(); });
}

int Resources::getSpriteHeight(const std::string& name) const
{
    return measureSprite(name, [](const auto* sprite) { return sprite->getHeight(); });
}

int Resources::getSpritePivotX(const std::string& name) const
{
    return measureSprite(name, [](const auto* sprite) { return sprite->getPivotX(); });
}

int Resources::getSpritePivotY(const std::string& name) const
{
    return measureSprite(name, [](const auto* sprite) { return sprite->getPivotY(); });
}

// Drawing

void Resources::drawSprite(const std::string& name, float x, float y, Anchor anchor)
{
    // An unknown name draws nothing and raises nothing.
    if (const SpriteEntry* e = findEntry(name))
        std::visit([&](const auto* sprite) { sprite->draw(m_context, x, y, anchor); }, e->object);
}

void Resources::drawSprite(const std::string& name, float x, float y, float w, float h, Anchor anchor)
{
    const SpriteEntry* e = findEntry(name);
    if (!e)
        return;
    // An entry holds one of two kinds, so when it is not a plain sprite it is a composite. A
    // composite has no sized drawing here: w and h are ignored and it appears at its own size.
    if (const Sprite* sprite = e->as<Sprite>())
        sprite->draw(m_context, x, y, w, h, anchor);
    else
        e->as<CompoSprite>()->draw(m_context, x, y, anchor);
}

void Resources::setClipRect(const gr::Rect& rect)
{
    // The rectangle is kept here and also written to the context's render state; the two have to
    // change together, or what this object remembers would differ from what is drawn with.
    m_clipRect = rect;
    m_context->getRenderState2D().clipRect = rect;
}

} // namespace game
