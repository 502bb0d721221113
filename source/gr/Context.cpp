/*
 * Implements the part of a rendering context that needs no particular back end: platform names,
 * counters, the scene guard, empty default hooks and image loading from two kinds of stream. The
 * helpers get their input from the virtual width(), height(), orientation() and platform(), and
 * both loaders end in the virtual createImage. The two name tables are indexed by PlatformType
 * value, so their entries must stay in enum order.
 */
#include "gr/Context.h"

#include "gr/RenderBatcher.h"
#include "io/AppDataInputStream.h"
#include "io/BundleInputStream.h"

namespace gr
{

const char* const PLATFORM_NAME[Context::PLATFORM_COUNT] = {
    "gles1",
    "gles2",
    "gl1",
    "gl",
    "dx11",
    "xna",
};

const char* const PLATFORM_DESC[Context::PLATFORM_COUNT] = {
    "OpenGL ES 1.1",
    "OpenGL ES 2.0",
    "OpenGL 1.4",
    "OpenGL 2.0",
    "DirectX 11",
    "XNA (interop)",
};

void Context::Statistics::reset()
{
    reserved0 = 0;
    reserved1 = 0;
    vertices = 0;
    triangles = 0;
    drawCalls = 0;
    sprites = 0;
    spriteBatches = 0;
    textureBytes = 0;
    textures = 0;
    imageBytes = 0;
    images = 0;
}

Context::RenderScene::RenderScene(Context* context) : m_context(context)
{
    // Taking a handle on an unheld context would delete it when the guard ends.
    if (context->referenceCount() > 0)
        m_ref = context;
    context->beginScene();
}

Context::RenderScene::~RenderScene()
{
    // Runs before m_ref is destroyed, so a shared context is still alive here.
    m_context->endScene();
}

Context::Context() : m_batcher(new RenderBatcher(this)), m_textureShadowing(false)
{
}

Context::~Context()
{
    // Released in the body, while the context's other members still exist.
    m_batcher = nullptr;
}

void Context::requestFrameCapture()
{
}

void Context::hibernateContext()
{
}

void Context::resumeContext()
{
}

void Context::saveCachedState(const std::string&)
{
}

void Context::restoreCachedState(const std::string&)
{
}

void Context::resetCachedState()
{
}

float Context::aspect() const
{
    return static_cast<float>(width()) / static_cast<float>(height());
}

// Values outside the table give "unknown" rather than a read past it.
const char* Context::getString(PlatformType platform)
{
    if (platform < 0 || platform >= PLATFORM_COUNT)
        return "unknown";
    return PLATFORM_NAME[platform];
}

const char* Context::getDescription(PlatformType platform)
{
    if (platform < 0 || platform >= PLATFORM_COUNT)
        return "unknown";
    return PLATFORM_DESC[platform];
}

const char* Context::platformString() const
{
    return getString(platform());
}

void Context::transformPointToScreen(int& x, int& y) const
{
    // x and y are references that get overwritten, so the result is computed from copies. With a
    // height of 600, ORIENTATION_90 takes (10, 20) to (20, 590).
    const int w = width();
    const int h = height();
    const int x0 = x;
    const int y0 = y;
    switch (orientation()) {
    case ORIENTATION_90:
        x = y0;
        y = h - x0;
        break;
    case ORIENTATION_180:
        x = w - x0;
        y = h - y0;
        break;
    case ORIENTATION_270:
        x = w - y0;
        y = x0;
        break;
    default:
        break;
    }
}

Image* Context::createImagefromBundle(const std::string& path)
{
    // The stream is a local, so it is closed on return and also when createImage throws.
    io::BundleInputStream in(path);
    return createImage(in, path);
}

Image* Context::createImageFromAppData(const std::string& path)
{
    io::AppDataInputStream in(path);
    return createImage(in, path);
}

} // namespace gr
