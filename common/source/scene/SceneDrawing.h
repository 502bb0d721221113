#pragma once

#include "scene/MaskedImage.h"
#include "scene/Trajectories.h"

#include "lang/Ptr.h"

#include <string>

class GameObject;
class GameObjects;
class ParticlesBinding;
struct Camera;

namespace framework
{
class App;
}
namespace game
{
class Resources;
}
namespace gr
{
class Context;
}
namespace lua
{
class LuaObject;
class LuaState;
}

// The scene under the camera: the scripts' natives that set the camera and
// the clear colour, draw rectangles, lines, the sling scope and the rubber
// band, set the render state and the objects' drawing data, and draw the
// level's objects with the trajectories and the in-game particles. Owns the
// trajectories, the masked-image renderer, the editing flag and the capture
// request. Reads the scripts' environment (rubberBandPos and the sling
// values, minWorldScale) and the objects; writes the camera.
class SceneDrawing
{
public:
    // app, context and resources may be null (no zoom, nothing drawn).
    SceneDrawing(Camera& camera, framework::App* app, gr::Context* context, game::Resources* resources,
                 lua::LuaObject& env, GameObjects& objects, ParticlesBinding& particles);

    SceneDrawing(const SceneDrawing&) = delete;
    SceneDrawing& operator=(const SceneDrawing&) = delete;

    // Makes the masked-image renderer; one whose effect cannot be made is
    // logged and leaves masked objects undrawn.
    void initDrawing();

    // Natives of the camera: background colour 0x00RRGGBB (each component
    // clamped to 0..255, then truncated), top-left in world pixels, world
    // scale (also the application's zoom, so no zoom drift is pending).
    void setBGColor(float r, float g, float b);
    void setTopLeft(float x, float y);
    void setWorldScale(float scale);
    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }
    // Filled rectangle in window pixels, colour components 0..1; the render
    // state is reset first unless keepState.
    void drawRect(float r, float g, float b, float a, float x1, float y1, float x2, float y2, bool keepState);
    void drawTexturedRect(std::string sprite, float x1, float y1, float x2, float y2, bool flag);
    // Raw: x, y [, scaleX, scaleY [, angle [, pivotX, pivotY [, alpha]]]].
    int setRenderState(lua::LuaState* state);
    void setAlpha(float alpha);
    // Native "drawGameNative": the level's objects in four passes (static,
    // moving, bullets and drownables, foreground), each in name order, with
    // the trajectories and the in-game particles.
    void drawGame();
    void setSprite(std::string name, std::string sprite);
    void setRollingSound(std::string name, std::string sound);
    void setTexture(std::string name, std::string sheet);
    // Colour components 0..255.
    void drawLine2D(float x1, float y1, float x2, float y2, float width, float r, float g, float b, float a);
    void drawRectLines(float x1, float y1, float x2, float y2, float width, float r, float g, float b, float a);
    // Native "drawSlingScopeNative": the predicted flight from rubberBandPos
    // as shrinking dots.
    void drawSlingScope(float vx, float vy, float force);
    // A textured band from (x1, y1) to (x2, y2) in window pixels.
    void drawRubberband(float x1, float y1, float x2, float y2, float width, std::string sprite);
    // Asks for a capture of this frame into the application-data folder; a
    // name that is empty, absolute or climbs out with ".." is refused (logged).
    void captureScreen(std::string name);

    // A screen capture the scripts asked for, performed after presenting.
    bool captureRequested() const { return m_captureRequested; }
    const std::string& captureFileName() const { return m_captureFileName; }
    void clearCaptureRequest();

    Trajectories& trajectories() { return m_trajectories; }
    MaskedImage* maskedImage() const { return m_maskedImage.get(); }

private:
    // One pass of drawGame: the objects with a sprite that the pass takes,
    // each posed and drawn by the pass.
    struct Pass
    {
        bool (*takes)(const GameObject& object);
        void (SceneDrawing::*draw)(const GameObject& object);
    };
    void drawPass(const Pass& pass);
    void drawStatic(const GameObject& object);
    void drawPlain(const GameObject& object);
    void drawScaled(const GameObject& object);
    void drawForeground(const GameObject& object);
    // The render state's translation and scale of the camera.
    void applyCamera();
    // Pose of an object into the render state: its angle, the rotation and
    // its sprite's pivot.
    void setObjectPose(const GameObject& object);

    Camera& m_camera;
    framework::App* m_app;
    gr::Context* m_context;
    game::Resources* m_resourceManager;
    lua::LuaObject& m_env;
    GameObjects& m_objects;
    ParticlesBinding& m_particles;

    bool m_editing = false;
    bool m_captureRequested = false;
    std::string m_captureFileName;
    Trajectories m_trajectories;
    lang::Ptr<MaskedImage> m_maskedImage;
};
