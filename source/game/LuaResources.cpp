/*
 * Publishes resource loading, drawing, text and audio to Lua scripts as functions of one global
 * table. The constructor binds script names to member functions and then stores the table. Natives
 * bound with registerMethod receive converted arguments, while those bound with registerLuaMethod
 * read the Lua stack themselves, push their results and return how many they pushed. The work is
 * passed to the embedded Resources object, which holds the registries, the current font, the
 * locale and the clip rectangle. Scripts therefore refer to resources by name, and have to choose
 * a font with useFont before drawing or measuring text.
 */
#include "game/LuaResources.h"

#include "audio/AudioClip.h"
#include "audio/AudioOutput.h"
#include "game/CompoSprite.h"
#include "game/Sprite.h"
#include "lang/Exception.h"
#include "pf/Launcher.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace game
{

namespace
{

// Optional argument index a force flag: used only when it is a boolean.
bool forceArgument(lua::LuaState* state, int index)
{
    // The stack height is tested before the type. A number such as 1 in this place counts as no
    // force, so the create natives then answer with what is already registered.
    return state->top() >= index && state->isBoolean(index) && state->toBoolean(index);
}

// An anchor keyword argument; nil leaves the anchor as it is.
void applyKeyword(lua::LuaState* state, int index, Anchor& anchor)
{
    // A nil lets a script give the second keyword, or a size after both, without giving the first.
    if (state->isNil(index))
        return;
    // The anchor is changed in place, so the two keywords of a draw call are applied one after the
    // other to the same value, on top of that call's default.
    anchor.fromString(state->toString(index));
}

// The name of a native that may be called with a colon: argument 1 when it is
// the only one, else argument 2.
std::string nameWithOptionalSelf(lua::LuaState* state)
{
    // With a dot, getSpriteBounds("a") has one argument and index 1 is read. With a colon the
    // table comes first, so there are two and index 2 is read.
    return state->toString(state->top() == 1 ? 1 : 2);
}

// Truncated and clamped to the int range as the bridge converts integers;
// NaN is refused, as there.
int clipEdge(float value)
{
    // This test has to come first: comparisons with NaN are false, so NaN would pass both range
    // checks and reach the cast, whose result is then undefined.
    if (std::isnan(value))
        throw lang::Exception(lang::Format("setClipRect: NaN is not a coordinate"));
    // The bound is 2 to the power 31, which a float holds exactly, while INT_MAX would be rounded
    // up to it. Converting a float at or above it to int is undefined, so 3e9 becomes INT_MAX
    // here.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    // The cast drops the fraction towards zero: 1.9 gives 1 and -1.9 gives -1.
    return static_cast<int>(value);
}

} // namespace

LuaResources::LuaResources(lua::LuaState* state, gr::Context* context)
    : lua::LuaObject(state), m_resources(context)
{
    registerMethod("setPath", this, &LuaResources::setPath);
    // The create natives with a force flag are bound raw because the flag may be left out, and a
    // typed native raises on a missing argument.
    registerLuaMethod("createSpriteSheet", this, &LuaResources::createSpriteSheet);
    registerLuaMethod("createCompoSpriteSet", this, &LuaResources::createCompoSpriteSet);
    registerLuaMethod("createBitmapFont", this, &LuaResources::createBitmapFont);
    registerLuaMethod("createSystemFont", this, &LuaResources::createSystemFont);
    registerLuaMethod("createTextGroupSet", this, &LuaResources::createTextGroupSet);
    registerMethod("createAudioOutput", this, &LuaResources::createAudioOutput);
    registerMethod("createAudioInput", this, &LuaResources::createAudioInput);
    registerLuaMethod("createAudio", this, &LuaResources::createAudio);
    registerMethod("createCompositeAudio", this, &LuaResources::createCompositeAudio);
    registerMethod("captureSprite", this, &LuaResources::captureSprite);
    registerMethod("releaseSpriteSheet", this, &LuaResources::releaseSpriteSheet);
    registerMethod("releaseCompoSpriteSet", this, &LuaResources::releaseCompoSpriteSet);
    registerMethod("releaseFont", this, &LuaResources::releaseFont);
    registerMethod("releaseTextGroupSet", this, &LuaResources::releaseTextGroupSet);
    registerMethod("loadLocale", this, &LuaResources::loadLocale);
    registerMethod("useLocale", this, &LuaResources::useLocale);
    registerMethod("useFont", this, &LuaResources::useFont);
    registerMethod("getAvailableSystemFonts", this, &LuaResources::getAvailableSystemFonts);
    registerLuaMethod("drawSprite", this, &LuaResources::drawSprite);
    // Shares the function of drawSprite, because Resources keeps plain and composite sprites in
    // one registry and draws whichever kind the name belongs to.
    registerLuaMethod("drawCompoSprite", this, &LuaResources::drawSprite);
    registerLuaMethod("drawString", this, &LuaResources::drawString);
    registerMethod("setClipRect", this, &LuaResources::setClipRect);
    registerLuaMethod("getClipRect", this, &LuaResources::getClipRect);
    registerMethod("getString", this, &LuaResources::getString);
    registerLuaMethod("playAudio", this, &LuaResources::playAudio);
    registerMethod("stopAudio", this, &LuaResources::stopAudio);
    registerMethod("stopAllAudio", this, &LuaResources::stopAllAudio);
    registerLuaMethod("isAudioPlaying", this, &LuaResources::isAudioPlaying);
    registerLuaMethod("getSpriteBounds", this, &LuaResources::getSpriteBounds);
    registerLuaMethod("getSpritePivot", this, &LuaResources::getSpritePivot);
    registerLuaMethod("getCompoSpriteBounds", this, &LuaResources::getCompoSpriteBounds);
    registerLuaMethod("getCompoSpriteData", this, &LuaResources::getCompoSpriteData);
    registerMethod("getStringWidth", this, &LuaResources::getStringWidth);
    registerMethod("getFontMaxAscending", this, &LuaResources::getFontMaxAscending);
    registerMethod("getFontMaxDescending", this, &LuaResources::getFontMaxDescending);
    registerMethod("getFontLeading", this, &LuaResources::getFontLeading);
    registerMethod("getFontTracking", this, &LuaResources::getFontTracking);
    registerMethod("getFontHeight", this, &LuaResources::getFontHeight);
    registerMethod("getLocale", this, &LuaResources::getLocale);
    registerMethod("startAudioOutput", this, &LuaResources::startAudioOutput);
    registerMethod("stopAudioOutput", this, &LuaResources::stopAudioOutput);
    registerMethod("startAudioInput", this, &LuaResources::startAudioInput);
    registerMethod("stopAudioInput", this, &LuaResources::stopAudioInput);
    registerMethod("setMasterVolume", this, &LuaResources::setMasterVolumeNative);
    registerMethod("setTrackVolume", this, &LuaResources::setTrackVolume);
    registerMethod("getTrackVolume", this, &LuaResources::getTrackVolume);
    registerMethod("openURL", this, &LuaResources::openURL);
    state->globals().setTable("res", *this);
}

LuaResources::~LuaResources() {}

// For example 255, 16, 32, 48 give 0xFF102030. A green of 256 lands on bit 16, the lowest bit of
// red.
uint32_t LuaResources::packColour(int a, int r, int g, int b)
{
    // Unsigned, so that a component outside 0 to 255 spills into its neighbours rather than overflowing.
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

void LuaResources::setPath(const std::string& dir) { m_resources.setPath(dir); }

void LuaResources::setMasterVolume(float volume) { m_resources.setMasterVolume(volume); }

float LuaResources::getMasterVolume() const { return m_resources.getMasterVolume(); }

// Typed natives

void LuaResources::captureSprite(const std::string& name) { m_resources.captureSprite(name); }

void LuaResources::releaseSpriteSheet(const std::string& name) { m_resources.releaseSpriteSheet(name); }

void LuaResources::releaseCompoSpriteSet(const std::string& name) { m_resources.releaseCompoSpriteSet(name); }

void LuaResources::releaseFont(const std::string& name) { m_resources.releaseFont(name); }

void LuaResources::releaseTextGroupSet(const std::string& name) { m_resources.releaseTextGroupSet(name); }

void LuaResources::useLocale(const std::string& code) { m_resources.useLocale(code); }

void LuaResources::useFont(const std::string& name) { m_resources.useFont(name); }

void LuaResources::stopAudio(const std::string& name) { m_resources.stopAudio(name); }

void LuaResources::stopAllAudio() { m_resources.stopAllAudio(); }

void LuaResources::startAudioOutput() { m_resources.startAudioOutput(); }

void LuaResources::stopAudioOutput() { m_resources.stopAudioOutput(); }

void LuaResources::startAudioInput() { m_resources.startAudioInput(); }

void LuaResources::stopAudioInput() { m_resources.stopAudioInput(); }

// This and the other font metrics raise an exception while no font has been chosen, rather than
// answering 0.
int LuaResources::getFontMaxAscending() { return m_resources.getFontMaxAscending(); }

int LuaResources::getFontMaxDescending() { return m_resources.getFontMaxDescending(); }

int LuaResources::getFontLeading() { return m_resources.getFontLeading(); }

int LuaResources::getFontTracking() { return m_resources.getFontTracking(); }

int LuaResources::getFontHeight() { return m_resources.getFontHeight(); }

void LuaResources::createAudioOutput(int channels, int bitsPerSample, int samplesPerSecond)
{
    audio::AudioConfiguration config;
    config.channels = channels;
    config.bitsPerSample = bitsPerSample;
    config.samplesPerSecond = samplesPerSecond;
    m_resources.createAudioOutput(config);
}

void LuaResources::createAudioInput(int channels, int bitsPerSample, int samplesPerSecond)
{
    audio::AudioConfiguration config;
    config.channels = channels;
    config.bitsPerSample = bitsPerSample;
    config.samplesPerSecond = samplesPerSecond;
    m_resources.createAudioInput(config);
}

void LuaResources::createCompositeAudio(const std::string& name, lua::LuaTable clips)
{
    std::vector<lang::Ptr<audio::AudioClip>> collected;
    // The list is read from index 1 up to the first entry that is not a string, so names after a
    // gap are not seen.
    for (int i = 1; clips.isString(i); ++i) {
        // A name without a registered clip is skipped, so the composite may be made of fewer clips
        // than the script listed.
        if (audio::AudioClip* clip = m_resources.getAudioClip(clips.getString(i)))
            collected.push_back(clip);
    }
    m_resources.createCompositeAudio(name, collected);
}

void LuaResources::loadLocale(const std::string& setName, const std::string& locale)
{
    m_resources.loadLocale(setName, locale);
}

lua::LuaTable LuaResources::getAvailableSystemFonts()
{
    lua::LuaTable names(luaState());
    const std::vector<std::string> fonts = m_resources.getAvailableSystemFonts();
    // Lua lists start at 1, so fonts[0] is stored at index 1. With no fonts the script gets an
    // empty table, not nil.
    for (size_t i = 0; i < fonts.size(); ++i)
        names.setString(int(i) + 1, fonts[i]);
    return names;
}

// Takes a position and a size but stores edges: 10, 20, 100, 50 become left 10, top 20, right 110,
// bottom 70. The sums are made before truncation, so x 0.6 with w 0.6 gives edges 0 and 1. If
// clipEdge raises, the old rectangle is still in force, since the edges are computed before the
// call.
void LuaResources::setClipRect(float x, float y, float w, float h)
{
    m_resources.setClipRect(gr::Rect(clipEdge(x), clipEdge(y), clipEdge(x + w), clipEdge(y + h)));
}

std::string LuaResources::getString(const std::string& setName, const std::string& id)
{
    return m_resources.getString(setName, id);
}

// Measures the text itself, not an id, so a localised string has to go through getString first.
// The count is the largest int instead of the text's length, which leaves it to the font to stop
// at the end.
int LuaResources::getStringWidth(const std::string& text) { return m_resources.getStringWidth(text, 0, 2147483647); }

std::string LuaResources::getLocale() { return m_resources.getLocale(); }

// Does the same as the public setMasterVolume; the script name setMasterVolume is bound to this
// one.
void LuaResources::setMasterVolumeNative(float volume) { m_resources.setMasterVolume(volume); }

void LuaResources::setTrackVolume(float volume, int track)
{
    // Without an output the volume is dropped, not remembered, so a script has to create the
    // output before it sets track volumes.
    if (audio::AudioOutput* output = m_resources.getAudioOutput())
        output->setTrackVolume(volume, track);
}

float LuaResources::getTrackVolume(int track)
{
    audio::AudioOutput* output = m_resources.getAudioOutput();
    // A 0 can therefore mean either a silent track or that there is no output.
    return output ? output->getTrackVolume(track) : 0.f;
}

bool LuaResources::openURL(const std::string& url)
{
    pf::Launcher launcher;
    return launcher.openURL(url);
}

// Raw natives

int LuaResources::createSpriteSheet(lua::LuaState* state)
{
    // The returned sheet pointer is dropped, since scripts use the name from here on. The 0 below
    // is the number of Lua results, not a status.
    m_resources.createSpriteSheet(state->toString(1), forceArgument(state, 2));
    return 0;
}

int LuaResources::createCompoSpriteSet(lua::LuaState* state)
{
    m_resources.createCompoSpriteSet(state->toString(1), forceArgument(state, 2));
    return 0;
}

int LuaResources::createBitmapFont(lua::LuaState* state)
{
    m_resources.createBitmapFont(state->toString(1), forceArgument(state, 2));
    return 0;
}

int LuaResources::createTextGroupSet(lua::LuaState* state)
{
    m_resources.createTextGroupSet(state->toString(1), forceArgument(state, 2));
    return 0;
}

int LuaResources::createSystemFont(lua::LuaState* state)
{
    const std::string name = state->toString(1);
    const std::string fontName = state->toString(2);
    const int size = state->toInt(3);
    // Arguments 4 to 7 are alpha, red, green and blue in that order, so 255, 255, 0, 0 is opaque
    // red, 0xFFFF0000.
    const uint32_t colour = packColour(state->toInt(4), state->toInt(5), state->toInt(6), state->toInt(7));
    m_resources.createSystemFont(name, fontName, size, colour, forceArgument(state, 8));
    return 0;
}

int LuaResources::createAudio(lua::LuaState* state)
{
    const std::string file = state->toString(1);
    const std::string name = state->toString(2);
    // Streaming is the default only when the argument is absent. An explicit nil counts as an
    // argument and goes through toBoolean instead.
    const bool streamed = state->top() < 3 ? true : state->toBoolean(3);
    m_resources.createAudio(file, name, streamed);
    return 0;
}

int LuaResources::drawSprite(lua::LuaState* state)
{
    // With self, argument 2 is the name rather than x.
    const int first = state->isNumber(2) ? 1 : 2;
    // Counts the arguments from the name on, so that the tests below hold for both call styles.
    // drawSprite("a", 10, 20) has a height of 3 and first 1; with a colon the height is 4 and
    // first is 2; both give 3.
    const int m = state->top() - first + 1;
    const std::string name = state->toString(first);
    const float x = state->toNumber(first + 1);
    const float y = state->toNumber(first + 2);
    Anchor anchor(Anchor::VPIVOT, Anchor::HPIVOT);
    if (m >= 4)
        applyKeyword(state, first + 3, anchor);
    if (m >= 5)
        applyKeyword(state, first + 4, anchor);
    // A size needs both numbers; a width alone makes m 6 and the sprite is drawn at its own size.
    // To give a size without anchors, a script passes nil twice: "a", 10, 20, nil, nil, 64, 32
    // makes m 7.
    if (m >= 7)
        m_resources.drawSprite(name, x, y, state->toNumber(first + 5), state->toNumber(first + 6), anchor);
    else
        m_resources.drawSprite(name, x, y, anchor);
    return 0;
}

// No leading self is accepted here, unlike in drawSprite: argument 1 is read as the set name.
// Without keywords the position is the text's top left corner.
int LuaResources::drawString(lua::LuaState* state)
{
    const int n = state->top();
    const std::string setName = state->toString(1);
    const std::string id = state->toString(2);
    const float x = state->toNumber(3);
    const float y = state->toNumber(4);
    Anchor anchor(Anchor::TOP, Anchor::LEFT);
    if (n >= 5)
        applyKeyword(state, 5, anchor);
    if (n >= 6)
        applyKeyword(state, 6, anchor);
    m_resources.drawString(setName, id, x, y, anchor);
    return 0;
}

int LuaResources::getClipRect(lua::LuaState* state)
{
    const gr::Rect& r = m_resources.getClipRect();
    // Turns edges back into the position and size that setClipRect takes: edges -10000, -10000,
    // 10000, 10000 are answered as -10000, -10000, 20000, 20000. A float is exact only up to
    // 16777216, so larger values may be rounded.
    state->pushNumber(float(r.left));
    state->pushNumber(float(r.top));
    // Edges far apart are further apart than an int holds.
    state->pushNumber(float(int64_t(r.right) - int64_t(r.left)));
    state->pushNumber(float(int64_t(r.bottom) - int64_t(r.top)));
    return 4;
}

int LuaResources::playAudio(lua::LuaState* state)
{
    const int n = state->top();
    const std::string name = state->toString(1);
    // Only the name is required: the defaults are full volume, no loop and track 0.
    const float volume = n >= 2 ? state->toNumber(2) : 1.f;
    const bool loop = n >= 3 ? state->toBoolean(3) : false;
    const int track = n >= 4 ? state->toInt(4) : 0;
    state->pushNumber(float(m_resources.playAudio(name, volume, loop, track)));
    return 1;
}

int LuaResources::isAudioPlaying(lua::LuaState* state)
{
    bool playing = false;
    // The exact type is tested because Lua also converts a string such as "12" to a number, which
    // would make a clip name look like an id from playAudio. Other types, or no argument, answer
    // false.
    if (state->type(1) == lua::LuaState::TYPE_NUMBER)
        playing = m_resources.isAudioPlaying(state->toInt(1));
    else if (state->type(1) == lua::LuaState::TYPE_STRING)
        playing = m_resources.isAudioPlaying(std::string(state->toString(1)));
    state->pushBoolean(playing);
    return 1;
}

int LuaResources::getSpriteBounds(lua::LuaState* state)
{
    const std::string name = nameWithOptionalSelf(state);
    // A name that is not registered gives 0 and 0 instead of an error. Composite names work too,
    // as both kinds share the registry.
    state->pushNumber(float(m_resources.getSpriteWidth(name)));
    state->pushNumber(float(m_resources.getSpriteHeight(name)));
    return 2;
}

int LuaResources::getSpritePivot(lua::LuaState* state)
{
    const std::string name = nameWithOptionalSelf(state);
    state->pushNumber(float(m_resources.getSpritePivotX(name)));
    state->pushNumber(float(m_resources.getSpritePivotY(name)));
    return 2;
}

int LuaResources::getCompoSpriteBounds(lua::LuaState* state)
{
    const std::string name = nameWithOptionalSelf(state);
    // The bounds are edges relative to the pivot, not a position and a size. A 64 by 32 sprite
    // with its pivot at 20, 10 answers -20, -10, 44, 22. An unknown name answers four zeros.
    const int px = m_resources.getSpritePivotX(name);
    const int py = m_resources.getSpritePivotY(name);
    state->pushNumber(float(-px));
    state->pushNumber(float(-py));
    state->pushNumber(float(m_resources.getSpriteWidth(name) - px));
    state->pushNumber(float(m_resources.getSpriteHeight(name) - py));
    return 4;
}

int LuaResources::getCompoSpriteData(lua::LuaState* state)
{
    const CompoSprite* compo = m_resources.getCompoSprite(state->toString(1));
    // Pushed before the null check, so an unknown name gives the script an empty table that it can
    // still loop over.
    state->newTable();
    if (!compo)
        return 1;
    // An absolute index is kept because the list's distance from the top changes as values are
    // pushed in the loop.
    const int table = state->top();
    for (int i = 0; i < compo->getSpriteCount(); ++i) {
        const CompoSprite::Entry& part = compo->getSpriteEntry(i);
        // Each part becomes a small list of name, x and y. After a value is pushed the part table
        // lies at -2, and rawSetI takes the value off again.
        state->newTable();
        state->pushString(part.name);
        state->rawSetI(-2, 1);
        state->pushNumber(part.x);
        state->rawSetI(-2, 2);
        state->pushNumber(part.y);
        state->rawSetI(-2, 3);
        // Stores the part and takes it off the stack, which leaves the outer list on top for the
        // next round and for the return.
        state->rawSetI(table, i + 1);
    }
    return 1;
}

} // namespace game
