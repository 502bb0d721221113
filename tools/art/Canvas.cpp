/*
 * Turns shapes given as signed-distance functions into float pixels and saves them as PNG. A fill
 * samples the distance at pixel centres, converts it to coverage, asks for a colour and composites
 * that over what is already there; outlined shapes and lines end in the same loop. Later calls
 * paint over earlier ones, so drawing order matters. Pixels hold straight, not premultiplied,
 * alpha, as PNG does.
 */
#include "Canvas.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace art
{

namespace
{

float hash(int x, int y, unsigned seed)
{
    // Unsigned arithmetic wraps, so negative cells and overflow are well defined. The 24 bits kept
    // at the end fit a float exactly.
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xffffff) / float(0xffffff);
}

// Distance -0.5 or less gives 1, 0 gives 0.5, and 0.5 or more gives 0.
float coverage(float d) { return clamp01(0.5f - d); }

} // namespace

float noise(float x, float y, unsigned seed, int period)
{
    // Floor, not a plain cast, keeps the fraction in range below zero: -0.3 lies in cell -1 at
    // 0.7.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto cell = [&](int cx, int cy) {
        if (period > 0) {
            // The second modulo handles negative cells: with period 4, cell -1 becomes -1, then 3.
            cx = ((cx % period) + period) % period;
            cy = ((cy % period) + period) % period;
        }
        return hash(cx, cy, seed);
    };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = cell(x0, y0) + (cell(x0 + 1, y0) - cell(x0, y0)) * sx;
    const float b = cell(x0, y0 + 1) + (cell(x0 + 1, y0 + 1) - cell(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

float fbm(float x, float y, unsigned seed, int octaves, int period)
{
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += noise(x, y, seed + unsigned(i) * 17u, period) * amplitude;
        total += amplitude;
        x *= 2, y *= 2, amplitude *= 0.5f;
        // The period doubles with the frequency so that the octaves repeat over the same distance:
        // at period 4, the second octave has 8 cells where the first has 4.
        if (period > 0)
            period *= 2;
    }
    return sum / total;
}

float sdBox(float px, float py, float cx, float cy, float hw, float hh, float radius)
{
    // The box shrinks by the radius and the final subtraction grows it back, rounding the corners
    // but keeping the half sizes hw and hh.
    const float qx = std::fabs(px - cx) - hw + radius, qy = std::fabs(py - cy) - hh + radius;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float sdCircle(float px, float py, float cx, float cy, float r) { return std::hypot(px - cx, py - cy) - r; }

float sdSegment(float px, float py, float ax, float ay, float bx, float by)
{
    const float pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
    const float len = bax * bax + bay * bay;
    const float h = len > 0 ? clamp01((pax * bax + pay * bay) / len) : 0.0f;
    return std::hypot(pax - bax * h, pay - bay * h);
}

float sdTriangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy)
{
    const float d = std::min({sdSegment(px, py, ax, ay, bx, by), sdSegment(px, py, bx, by, cx, cy),
                              sdSegment(px, py, cx, cy, ax, ay)});
    auto side = [&](float x0, float y0, float x1, float y1) { return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0); };
    const float s0 = side(ax, ay, bx, by), s1 = side(bx, by, cx, cy), s2 = side(cx, cy, ax, ay);
    // Accepting both signs makes the corner order irrelevant.
    const bool inside = (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    return inside ? -d : d;
}

Canvas::Canvas(int width, int height)
    : m_width(width), m_height(height), m_pixels(size_t(width) * size_t(height), Colour{0, 0, 0, 0})
{
}

void Canvas::fill(const std::function<float(float, float)>& distance,
                  const std::function<Colour(float, float, float)>& colour)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float d = distance(px, py);
            const float cov = coverage(d);
            if (cov <= 0)
                continue;
            const Colour c = colour(px, py, d);
            const float a = c.a * cov;
            Colour& dst = at(x, y);
            const float outA = a + dst.a * (1 - a);
            if (outA <= 0)
                continue;
            // Colours are weighted by alpha and divided by the new alpha. Over an empty pixel this
            // leaves c unchanged; the check above prevents a division by zero.
            dst.r = (c.r * a + dst.r * dst.a * (1 - a)) / outA;
            dst.g = (c.g * a + dst.g * dst.a * (1 - a)) / outA;
            dst.b = (c.b * a + dst.b * dst.a * (1 - a)) / outA;
            dst.a = outA;
        }
}

void Canvas::fill(const std::function<float(float, float)>& distance, const Colour& colour)
{
    fill(distance, [&colour](float, float, float) { return colour; });
}

void Canvas::fillOutlined(const std::function<float(float, float)>& distance,
                          const std::function<Colour(float, float, float)>& colour, const Colour& line, float outline)
{
    // With an outline of 1.5 the body colour holds up to distance -2 and the line colour starts at
    // -1.
    fill(distance, [&](float x, float y, float d) { return mix(colour(x, y, d), line, smooth(-outline - 0.5f, -outline + 0.5f, d)); });
}

void Canvas::line(float ax, float ay, float bx, float by, float width, const Colour& colour)
{
    const float half = width * 0.5f;
    fill([=](float x, float y) { return sdSegment(x, y, ax, ay, bx, by) - half; }, colour);
}

void Canvas::clip(const std::function<float(float, float)>& distance)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            at(x, y).a *= coverage(distance(float(x) + 0.5f, float(y) + 0.5f));
}

void Canvas::writePng(const std::string& path) const
{
    std::vector<unsigned char> rows(size_t(m_width) * size_t(m_height) * 4);
    for (size_t i = 0; i < m_pixels.size(); ++i) {
        const Colour& c = m_pixels[i];
        rows[i * 4 + 0] = static_cast<unsigned char>(std::lround(clamp01(c.r) * 255));
        rows[i * 4 + 1] = static_cast<unsigned char>(std::lround(clamp01(c.g) * 255));
        rows[i * 4 + 2] = static_cast<unsigned char>(std::lround(clamp01(c.b) * 255));
        rows[i * 4 + 3] = static_cast<unsigned char>(std::lround(clamp01(c.a) * 255));
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp. The pixel buffer is built beforehand,
    // and nothing with a destructor is created afterwards, so a jump skips no cleanup. A null info
    // short-circuits before png is touched.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("cannot encode " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(m_width), png_uint_32(m_height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < m_height; ++y)
        png_write_row(png, rows.data() + size_t(y) * size_t(m_width) * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(file) != 0)
        throw std::runtime_error("cannot write " + path);
}

} // namespace art
