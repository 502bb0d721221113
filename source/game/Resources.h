#pragma once

#include "audio/AudioConfiguration.h"
#include "game/Anchor.h"
#include "game/SpriteProvider.h"
#include "gr/Rect.h"
#include "io/PathName.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace gr
{
class Context;
}

namespace lang
{
class Exception;
}

namespace audio
{
class AudioClip;
class AudioInput;
class AudioOutput;
class CompositeAudioClip;
}

namespace game
{

class BitmapFont;
class CompoSprite;
class CompoSpriteSet;
class IFont;
class Sprite;
class SpriteSheet;
class TextGroupSet;

// The game's content, loaded, kept and found by name: sprite sheets, composite
// sprite sets, fonts (bitmap and system fonts in one registry), text group sets
// and audio clips; a registry of every loaded sprite and composite sprite by its
// own name; a queue of deferred creations; the current font and locale; the
// clip rectangle of 2D drawing; and the one audio output and input.
//
// Names that are not registered are no error: look-ups give null or 0, drawing
// draws nothing, releases do nothing and playAudio gives -1. The create and
// release operations of sheets, composite sets, bitmap fonts and text group sets
// (and releaseFont) key their registries by the normalised name (backslashes
// turned into slashes, "./" and "../" folded); every other operation uses the
// name as passed. Files are read from the bundle at the resource root joined
// with the normalised name; a name that climbs out of the root ("../x",
// "a/../../x") is refused with io::IOException.
//
// Getters hand out plain pointers that stay valid while the object is
// registered; whoever keeps one longer holds a lang::Ptr to it. A sprite kept
// that way outlives its sheet as a released sprite that draws nothing.
class Resources : public lang::Object, public SpriteProvider
{
public:
    // A registered sprite or composite sprite: which of the two it is, the
    // object itself (its owner keeps it alive) and the registry key of the
    // sheet or set holding it.
    struct SpriteEntry
    {
        std::variant<Sprite*, CompoSprite*> object;
        std::string owner;

        // The object when it is of kind T (Sprite or CompoSprite), else null.
        template <class T> T* as() const
        {
            T* const* object = std::get_if<T*>(&this->object);
            return object ? *object : nullptr;
        }
    };

    struct QueueEntry
    {
        enum Type
        {
            SPRITE_SHEET = 0,
            COMPO_SPRITE_SET = 1,
            BITMAP_FONT = 2,
            TEXT_GROUP_SET = 3,
            AUDIO = 4
        };
        // The resource's name; for audio the file name.
        std::string name;
        // The name an audio clip is registered under; empty for the others.
        std::string clipName;
        int type;
    };

    // Makes a platform font: (context, font name, size in points, colour
    // 0xAARRGGBB, style).
    typedef std::function<lang::Ptr<IFont>(gr::Context*, const std::string&, int, uint32_t, int)> SystemFontFactory;
    // The names of the platform's fonts.
    typedef std::function<std::vector<std::string>()> SystemFontLister;

    explicit Resources(gr::Context* context);
    ~Resources() override;

    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    gr::Context* getContext() const { return m_context; }

    // File names are resolved against dir (taken as a path, normalised).
    void setPath(const std::string& dir);
    const io::PathName& getPath() const { return m_root; }

    // Sheets, composite sets, bitmap fonts, text group sets. Without force a
    // registered key is returned as it is and nothing is read. A failed load
    // changes nothing and passes its exception on, except that a text group set
    // is registered before it reads its locale codes and stays registered (with
    // no locales) when that read fails. A sheet or set registered under the key
    // before is replaced and its sprite names leave the sprite registry; the new
    // object's names then point to it (the last loaded wins a name).
    SpriteSheet* createSpriteSheet(const std::string& name, bool force);
    // Every part must name a sprite already in the sprite registry.
    CompoSpriteSet* createCompoSpriteSet(const std::string& name, bool force);
    BitmapFont* createBitmapFont(const std::string& name, bool force);
    TextGroupSet* createTextGroupSet(const std::string& name, bool force);
    // Keyed by the name as passed; made by the system-font factory, which
    // makes a game::SystemFont unless replaced (a null factory throws
    // lang::Exception).
    IFont* createSystemFont(const std::string& name, const std::string& fontName, int size, uint32_t colour,
        bool force);
    // Registers the current frame as a sheet of one sprite, both named name;
    // when a sheet is registered under name, its image receives the frame.
    void captureSprite(const std::string& name);
    // Register objects made elsewhere under the name as passed, as a load does.
    void addSpriteSheet(const std::string& name, SpriteSheet* sheet);
    void addCompoSpriteSet(const std::string& name, CompoSpriteSet* set);

    void setSystemFontFactory(SystemFontFactory factory) { m_systemFontFactory = std::move(factory); }
    void setSystemFontLister(SystemFontLister lister) { m_systemFontLister = std::move(lister); }
    // The platform's font names (game::SystemFont's unless replaced); empty
    // without a lister.
    std::vector<std::string> getAvailableSystemFonts() const;

    // The old output (input) is released first; when construction throws, none
    // is left.
    audio::AudioOutput* createAudioOutput(const audio::AudioConfiguration& config);
    audio::AudioInput* createAudioInput(const audio::AudioConfiguration& config);
    // A WAV or MP3 file, streamed from the open file or decoded whole. A clip
    // registered under name is stopped and replaced. Every failure names the
    // file: a message of the wave header that names none gets the file's path
    // in front ("data/a.wav: Only RIFF/WAVE sounds are currently supported").
    audio::AudioClip* createAudio(const std::string& file, const std::string& name, bool streamed);
    // A clip over a copy of raw PCM bytes.
    audio::AudioClip* createAudio(const std::string& name, const void* data, int bytes,
        const audio::AudioConfiguration& config);
    audio::CompositeAudioClip* createCompositeAudio(const std::string& name,
        const std::vector<lang::Ptr<audio::AudioClip>>& clips);

    // Deferred creations, first queued first made. A name already queued (of
    // any type, compared exactly) is not queued again; audio entries compare
    // clip names only.
    void queueCreateSpriteSheet(const std::string& name);
    void queueCreateCompoSpriteSet(const std::string& name);
    void queueCreateBitmapFont(const std::string& name);
    void queueCreateTextGroupSet(const std::string& name);
    void queueCreateAudio(const std::string& file, const std::string& name);
    int queueSize() const { return int(m_queue.size()); }
    // Takes the first entry off the queue, then creates it (without force;
    // audio streamed); its exception passes on with the entry already gone.
    void loadQueued();
    void loadAllQueued();
    const std::vector<QueueEntry>& getQueue() const { return m_queue; }

    void releaseSpriteSheet(const std::string& name);
    void releaseCompoSpriteSet(const std::string& name);
    // Objects still held elsewhere (the current font, for one) live on.
    void releaseFont(const std::string& name);
    void releaseTextGroupSet(const std::string& name);
    // Stops the clip on the output first.
    void releaseAudio(const std::string& name);
    void releaseAudioOutput();
    void releaseAudioInput();

    // The sprite of a sheet registered under name; null for a composite sprite.
    Sprite* getSprite(const std::string& name) override;
    CompoSprite* getCompoSprite(const std::string& name) const;
    SpriteSheet* getSpriteSheet(const std::string& name) const;
    // The registered sheet (set) holding the named sprite (composite sprite).
    SpriteSheet* findSpriteSheet(const std::string& spriteName) const;
    CompoSpriteSet* getCompoSpriteSet(const std::string& name) const;
    CompoSpriteSet* findCompoSpriteSet(const std::string& compoSpriteName) const;
    TextGroupSet* getTextGroupSet(const std::string& name) const;
    IFont* getRegisteredFont(const std::string& name) const;
    audio::AudioClip* getAudioClip(const std::string& name) const;
    audio::AudioOutput* getAudioOutput() const;
    audio::AudioInput* getAudioInput() const;
    IFont* getFont() const;
    const std::string& getFontName() const { return m_fontName; }
    const std::map<std::string, SpriteEntry>& getSpriteRegistry() const { return m_spriteRegistry; }

    // Of a sprite or composite sprite; 0 for a name that is not registered.
    int getSpriteWidth(const std::string& name) const;
    int getSpriteHeight(const std::string& name) const;
    int getSpritePivotX(const std::string& name) const;
    int getSpritePivotY(const std::string& name) const;

    // A sprite or composite sprite by name; the scaled form stretches sprites
    // only, composite sprites draw at their own size.
    void drawSprite(const std::string& name, float x, float y, Anchor anchor);
    void drawSprite(const std::string& name, float x, float y, float w, float h, Anchor anchor);

    // A registered font becomes the current one; another name changes nothing.
    void useFont(const std::string& name);
    // Stored as it is.
    void useLocale(const std::string& code);
    const std::string& getLocale() const { return m_locale; }
    // The set drops every loaded locale, then loads this one ("ALL": all).
    void loadLocale(const std::string& setName, const std::string& locale);
    // The id itself when no set is registered under setName; else the text of
    // the current locale (whose group must be loaded).
    std::string getString(const std::string& setName, const std::string& id) const;
    // The text of getString in the current font.
    void drawString(const std::string& setName, const std::string& id, float x, float y, Anchor anchor);
    void drawString(const std::string& setName, const std::string& id, int first, int count, float x, float y,
        Anchor anchor);
    // decimals 0 or less: the value truncated; up to 9: fixed-point; above 9
    // throws.
    void drawNumber(float value, int decimals, float x, float y, Anchor anchor);
    int getStringWidth(const std::string& text, int first, int count) const;
    int getFontMaxAscending() const;
    int getFontMaxDescending() const;
    int getFontLeading() const;
    int getFontTracking() const;
    // Max ascending plus max descending.
    int getFontHeight() const;

    // Stored and written into the context's 2D render state.
    void setClipRect(const gr::Rect& rect);
    // The stored rectangle, not the context's.
    const gr::Rect& getClipRect() const { return m_clipRect; }

    // Without an output each throws lang::Exception; a name without a clip
    // gives -1.
    int playAudio(const std::string& name, float volume, bool loop, int track);
    void stopAudio(const std::string& name);
    void pauseAllAudio();
    void resumeAllAudio();
    void stopAllAudio();
    // False without an output or a clip.
    bool isAudioPlaying(const std::string& name) const;
    bool isAudioPlaying(int handle) const;
    // 0 without an output.
    float getMasterVolume() const;
    void setMasterVolume(float volume);
    // Throw without the object.
    bool startAudioOutput();
    bool startAudioInput();
    // Nothing without the object.
    void stopAudioOutput();
    void stopAudioInput();

    // The registry key of a name: its normalised path.
    static std::string normalise(const std::string& name);

private:
    gr::Context* m_context;
    gr::Rect m_clipRect;
    lang::Ptr<audio::AudioOutput> m_audioOutput;
    lang::Ptr<audio::AudioInput> m_audioInput;
    lang::Ptr<IFont> m_font;
    std::string m_fontName;
    io::PathName m_root;
    std::string m_locale;
    std::map<std::string, lang::Ptr<TextGroupSet>> m_textGroupSets;
    std::map<std::string, lang::Ptr<SpriteSheet>> m_spriteSheets;
    std::map<std::string, lang::Ptr<CompoSpriteSet>> m_compoSpriteSets;
    std::map<std::string, lang::Ptr<IFont>> m_fonts;
    std::map<std::string, lang::Ptr<audio::AudioClip>> m_audioClips;
    std::map<std::string, SpriteEntry> m_spriteRegistry;
    std::vector<QueueEntry> m_queue;
    SystemFontFactory m_systemFontFactory;
    SystemFontLister m_systemFontLister;

    // The bundle path of a normalised name under the root; throws when the
    // name climbs out of the root.
    std::string filePath(const std::string& key) const;
    const SpriteEntry* findEntry(const std::string& name) const;
    // f(object) of the named sprite or composite sprite; 0 for a name that is
    // not registered.
    template <class F> int measureSprite(const std::string& name, F f) const;
    // The shared steps of the four loads: the key is the normalised name and
    // the file its path under the root (a name that climbs out throws);
    // without force, found(key) answers when it finds one; else the object
    // made from the file is registered with add(key, object).
    template <class T, class Make>
    T* load(const std::string& name, bool force, T* (Resources::*found)(const std::string&) const, Make make,
        void (Resources::*add)(const std::string&, const lang::Ptr<T>&));
    BitmapFont* findBitmapFont(const std::string& key) const;
    void registerBitmapFont(const std::string& key, const lang::Ptr<BitmapFont>& font);
    void registerTextGroupSet(const std::string& key, const lang::Ptr<TextGroupSet>& set);
    IFont* currentFont(const char* message) const;
    void registerSheet(const std::string& key, const lang::Ptr<SpriteSheet>& sheet);
    void registerCompoSpriteSet(const std::string& key, const lang::Ptr<CompoSpriteSet>& set);
    // A sheet or composite set under key: the names of the one it replaces
    // leave the sprite registry, its own point to it.
    template <class Set>
    void registerSet(std::map<std::string, lang::Ptr<Set>>& sets, const std::string& key, const lang::Ptr<Set>& set);
    template <class Set> void unregisterNames(const Set& set);
    // Drops the sheet or composite set of the normalised name and its names.
    template <class Set> void releaseSet(std::map<std::string, lang::Ptr<Set>>& sets, const std::string& name);
    void registerClip(const std::string& name, const lang::Ptr<audio::AudioClip>& clip);
    // The clips of createAudio over the bundle file at path.
    static lang::Ptr<audio::AudioClip> streamedClip(audio::AudioOutput* output, const std::string& path);
    static lang::Ptr<audio::AudioClip> wholeClip(audio::AudioOutput* output, const std::string& path);
    // Names on a composite set's failure (a part named name that no sheet
    // has) the sheet that holds a name one byte away, if any.
    void noteDamagedSprite(lang::Exception& failure, const std::string& path, const std::string& name);
    // Queues name unless a name already queued equals it.
    void queueOnce(const std::string& name, int type);
    audio::AudioOutput* requireOutput(const char* message) const;
};

} // namespace game
