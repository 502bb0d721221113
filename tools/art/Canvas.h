#pragma once

// A small RGBA canvas in floats for the content generator: shapes are filled
// from signed distances (negative inside) with a one-pixel soft edge, and
// layers are composited with "over".

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art
{

struct Colour
{
    float r = 0, g = 0, b = 0, a = 1;
};

inline Colour rgb(int hex, float a = 1.0f)
{
    return Colour{float((hex >> 16) & 255) / 255.0f, float((hex >> 8) & 255) / 255.0f, float(hex & 255) / 255.0f, a};
}
inline Colour mix(const Colour& x, const Colour& y, float t)
{
    return Colour{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline Colour shade(const Colour& c, float f)
{
    auto s = [f](float v) { return f >= 1 ? v + (1 - v) * (f - 1) : v * f; };
    return Colour{s(c.r), s(c.g), s(c.b), c.a};
}
inline float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
inline float smooth(float e0, float e1, float x)
{
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Deterministic value noise in [0, 1] over the plane, tiling every `period`
// cells when period > 0.
float noise(float x, float y, unsigned seed, int period = 0);
// Sum of octaves of noise, in [0, 1].
float fbm(float x, float y, unsigned seed, int octaves, int period = 0);

// Signed distances (pixels, negative inside).
float sdBox(float px, float py, float cx, float cy, float hw, float hh, float radius);
float sdCircle(float px, float py, float cx, float cy, float r);
float sdSegment(float px, float py, float ax, float ay, float bx, float by);
float sdTriangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy);

class Canvas
{
public:
    Canvas(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    Colour& at(int x, int y) { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }
    const Colour& at(int x, int y) const { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }

    // Composites colour(x, y) over the pixel with the coverage of distance(x, y)
    // (sampled at the pixel centre).
    void fill(const std::function<float(float, float)>& distance,
              const std::function<Colour(float, float, float)>& colour);
    void fill(const std::function<float(float, float)>& distance, const Colour& colour);
    // A shape with an outline of `outline` pixels inside its edge.
    void fillOutlined(const std::function<float(float, float)>& distance,
                      const std::function<Colour(float, float, float)>& colour, const Colour& line, float outline);
    // A line of the given width from a to b.
    void line(float ax, float ay, float bx, float by, float width, const Colour& colour);
    // Multiplies every pixel's alpha by the coverage of distance (a mask).
    void clip(const std::function<float(float, float)>& distance);

    // Writes 8-bit RGBA PNG; throws std::runtime_error on failure.
    void writePng(const std::string& path) const;

private:
    int m_width;
    int m_height;
    std::vector<Colour> m_pixels;
};

} // namespace art
