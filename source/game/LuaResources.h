#pragma once

#include "game/Resources.h"
#include "lua/LuaObject.h"

#include <string>

namespace gr
{
class Context;
}

namespace game
{

// The scripts' resource manager: the global table "res", whose 48 natives
// load, release, draw, measure and play resources by name through the embedded
// game::Resources.
//
// Typed natives read their arguments strictly (a missing or mistyped one raises
// lua::LuaException) and ignore extra ones. The raw ones read the stack
// themselves: optional booleans are used only when they are booleans (force),
// anchor keywords may be nil, and drawSprite, drawCompoSprite, getSpriteBounds,
// getSpritePivot and getCompoSpriteBounds also accept a leading self (a call
// with a colon). Colour components of createSystemFont keep their low 8 bits.
class LuaResources : public lua::LuaObject
{
public:
    // Registers the natives, then sets the global "res" to this table.
    LuaResources(lua::LuaState* state, gr::Context* context);
    ~LuaResources() override;

    Resources& getResources() { return m_resources; }

    void setPath(const std::string& dir);
    void setMasterVolume(float volume);
    float getMasterVolume() const;

    // 0xAARRGGBB from four components, shifted into place and not masked.
    static uint32_t packColour(int a, int r, int g, int b);

private:
    Resources m_resources;

    // Typed natives.
    void captureSprite(const std::string& name);
    void releaseSpriteSheet(const std::string& name);
    void releaseCompoSpriteSet(const std::string& name);
    void releaseFont(const std::string& name);
    void releaseTextGroupSet(const std::string& name);
    void useLocale(const std::string& code);
    void useFont(const std::string& name);
    void stopAudio(const std::string& name);
    void stopAllAudio();
    void startAudioOutput();
    void stopAudioOutput();
    void startAudioInput();
    void stopAudioInput();
    int getFontMaxAscending();
    int getFontMaxDescending();
    int getFontLeading();
    int getFontTracking();
    int getFontHeight();
    void createAudioOutput(int channels, int bitsPerSample, int samplesPerSecond);
    void createAudioInput(int channels, int bitsPerSample, int samplesPerSecond);
    void createCompositeAudio(const std::string& name, lua::LuaTable clips);
    void loadLocale(const std::string& setName, const std::string& locale);
    lua::LuaTable getAvailableSystemFonts();
    void setClipRect(float x, float y, float w, float h);
    std::string getString(const std::string& setName, const std::string& id);
    int getStringWidth(const std::string& text);
    std::string getLocale();
    void setMasterVolumeNative(float volume);
    void setTrackVolume(float volume, int track);
    float getTrackVolume(int track);
    bool openURL(const std::string& url);

    // Raw natives.
    int createSpriteSheet(lua::LuaState* state);
    int createCompoSpriteSet(lua::LuaState* state);
    int createBitmapFont(lua::LuaState* state);
    int createSystemFont(lua::LuaState* state);
    int createTextGroupSet(lua::LuaState* state);
    int createAudio(lua::LuaState* state);
    int drawSprite(lua::LuaState* state);
    int drawString(lua::LuaState* state);
    int getClipRect(lua::LuaState* state);
    int playAudio(lua::LuaState* state);
    int isAudioPlaying(lua::LuaState* state);
    int getSpriteBounds(lua::LuaState* state);
    int getSpritePivot(lua::LuaState* state);
    int getCompoSpriteBounds(lua::LuaState* state);
    int getCompoSpriteData(lua::LuaState* state);
};

} // namespace game
