/*
 * A draw call on a RecordingImage appends a Draw to the vector owned by the SheetContext that made
 * the image, and a test reads that vector afterwards. The images keep a plain pointer to it, so
 * the context must outlive them. createImage turns the bytes of a stream into such an image and
 * notes its name, while Bundle redirects the process-wide bundle path that lookups by name start
 * from. A Bundle therefore has to exist before the code under test opens a resource by name.
 */
#pragma once

// What the resource tests share: a context whose images record every draw and
// come from PNG files (decoded, pixels kept) or from text files that give their
// size ("width height [textureWidth textureHeight]"), and a bundle root in a
// temporary folder.

#include "Bytes.h"
#include "gr/FakeContext.h"
#include "gr/ResourceStubs.h"
#include "io/TempFolder.h"

#include "gr/Image.h"
#include "img/ImageReader.h"
#include "io/ByteArrayInputStream.h"
#include "gr/Texture.h"
#include "io/detail.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace gametest
{

// One queued image draw.
struct Draw
{
    // Not an owning pointer: a recorded draw does not keep its image alive, so follow it only
    // while the image exists.
    const gr::Image* image = nullptr;
    float x = 0, y = 0, width = 0, height = 0;
    math::float2 uv[4];
    // The corner form: positions and whether colours came along.
    bool corners = false;
    // Filled only in the corner form. There x, y, width and height stay 0, and in the rectangle
    // form these positions are left unset.
    math::float3 positions[4];
    bool colours = false;
    // The render state's pivot when the draw was queued.
    float pivotX = 0, pivotY = 0;
};

class SizedTexture : public gr::Texture
{
public:
    int w = 0, h = 0;
    void lock(LockType) override {}
    void unlock() override {}
    int width() const override { return w; }
    int height() const override { return h; }
    gr::SurfaceFormat format() const override { return gr::SurfaceFormat::A8B8G8R8; }
    void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
    void clear() override {}
    gr::Rect rect() const override { return gr::Rect(w, h); }
    void getData(void**, int*) override {}
    const std::string& getName() const override { return m_name; }
    void setName(const std::string& name) override { m_name = name; }

private:
    std::string m_name;
};

class RecordingImage : public gr::Image
{
public:
    // The texture may be larger than the image, as with 40 x 21 pixels in a 64 x 32 texture, so
    // tests can check texture coordinates that do not end at 1.
    RecordingImage(std::vector<Draw>* draws, int width, int height, int textureWidth, int textureHeight)
        : m_draws(draws), m_width(width), m_height(height), m_texture(new SizedTexture)
    {
        m_texture->w = textureWidth;
        m_texture->h = textureHeight;
    }
    std::string name;
    // RGBA rows of a decoded PNG file; empty otherwise.
    std::vector<unsigned char> pixels;

    // This form records nothing, so a test that counts draws will not see calls made through it.
    void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
    void draw(gr::Context* context, float x, float y, float width, float height, const math::float2* uv) override
    {
        Draw d = start(context);
        d.x = x, d.y = y, d.width = width, d.height = height;
        for (int i = 0; i < 4; ++i)
            d.uv[i] = uv[i];
        m_draws->push_back(d);
    }
    // Passes null colours to the form below, which does the recording, so the draw is stored once
    // and with colours false.
    void draw(gr::Context* context, const math::float3* corners, const math::float2* uv, gr::Shader* shader) override
    {
        draw(context, corners, uv, nullptr, shader);
    }
    void draw(gr::Context* context, const math::float3* corners, const math::float2* uv, const math::float4* colours,
        gr::Shader*) override
    {
        Draw d = start(context);
        d.corners = true;
        d.colours = colours != nullptr;
        for (int i = 0; i < 4; ++i) {
            d.positions[i] = corners[i];
            d.uv[i] = uv[i];
        }
        m_draws->push_back(d);
    }
    void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
    void clear() override {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    gr::SurfaceFormat format() const override { return gr::SurfaceFormat::A8B8G8R8; }
    void getData(void**, int*) override {}
    gr::Texture* getTexture() const override { return m_texture.get(); }

private:
    std::vector<Draw>* m_draws;
    int m_width;
    int m_height;
    lang::Ptr<SizedTexture> m_texture;

    // Copies the pivot at the time of the call, because the render state can change before the
    // test looks at the draw.
    Draw start(gr::Context* context)
    {
        Draw d;
        d.image = this;
        d.pivotX = context->getRenderState2D().px;
        d.pivotY = context->getRenderState2D().py;
        return d;
    }
};

class SheetContext : public grtest::FakeContext
{
public:
    std::vector<Draw> draws;
    // The names of the images made, in order.
    std::vector<std::string> images;

    gr::Image* createImage(io::InputStream& stream, const std::string& name) override
    {
        std::string content;
        char buffer[4096];
        for (int n; (n = stream.read(buffer, sizeof(buffer))) > 0;)
            content.append(buffer, size_t(n));
        std::vector<unsigned char> pixels;
        // The hostile-input tests load the same few images thousands of times.
        const auto cached = m_decoded.find(content);
        // The key is the whole content, not the name, so equal PNG bytes under two names are
        // decoded once. Each call still makes a new image with its own copy of the pixels.
        if (cached != m_decoded.end()) {
            RecordingImage* image = new RecordingImage(&draws, cached->second.w, cached->second.h, cached->second.w,
                cached->second.h);
            image->name = name;
            image->pixels = cached->second.pixels;
            images.push_back(name);
            return image;
        }
        int w = 0, h = 0, tw = 0, th = 0;
        // Content shorter than four bytes, even empty, simply compares unequal and is read as
        // text, which leaves an empty stream with a size of 0 x 0.
        if (content.compare(0, 4, "\x89PNG") == 0) {
            lang::Ptr<io::InputStream> in(new io::ByteArrayInputStream(content.data(), int(content.size())));
            img::ImageReader reader(in, io::PNG);
            tw = w = reader.surfaceWidth();
            th = h = reader.surfaceHeight();
            pixels.resize(size_t(w) * size_t(h) * 4);
            reader.readSurface(pixels.data(), w * 4, w, h, gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat());
            // Stored before the pixels are swapped into the image below, which would leave nothing
            // to copy. A reader that throws gets here neither for the cache nor for the list of
            // names.
            m_decoded[content] = Decoded{w, h, pixels};
        } else {
            std::istringstream in(content);
            in >> w >> h;
            // The texture size defaults to the image size, since extraction at the end of the text
            // leaves its target unchanged: "40 21" gives a 40 x 21 texture, "40 21 64 32" one of
            // 64 x 32.
            tw = w, th = h;
            in >> tw >> th;
        }
        RecordingImage* image = new RecordingImage(&draws, w, h, tw, th);
        image->name = name;
        image->pixels.swap(pixels);
        images.push_back(name);
        return image;
    }

private:
    struct Decoded
    {
        int w, h;
        std::vector<unsigned char> pixels;
    };
    std::map<std::string, Decoded> m_decoded;
};

// A temporary folder as the bundle root while the object lives.
class Bundle : public testing_io::TempFolder
{
public:
    // The base class is constructed first, so path() is ready, and the old root is saved before
    // the body replaces it.
    Bundle() : m_previous(io::detail::bundlePath()) { io::detail::setBundlePath(path()); }
    // Runs before the base class is destroyed, so the root stops naming this folder first. Nested
    // bundles must end in reverse order to restore the right path.
    ~Bundle() { io::detail::setBundlePath(m_previous); }

    // Declaring this overload hides the ones of the base class, hence the using declaration below.
    // Binary mode keeps the bytes free of newline translation.
    void write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream out(file(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.bytes.data()), std::streamsize(bytes.bytes.size()));
    }
    using testing_io::TempFolder::write;

private:
    std::string m_previous;
};

// The message of the lang::Exception f throws, or "no exception".
inline std::string messageOf(const std::function<void()>& f)
{
    // Only lang::Exception is turned into text; an exception of another type passes through to the
    // caller.
    try {
        f();
    } catch (const lang::Exception& e) {
        return e.getMessage().format();
    }
    return "no exception";
}

} // namespace gametest
