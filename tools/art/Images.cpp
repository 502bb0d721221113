// The game's pictures, drawn procedurally. Each entry names the PNG file that
// the sheet descriptions in data/images pack, so sizes here and pivots there
// belong together.

#include "Art.h"
#include "Canvas.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace art
{

namespace
{

const float PI = 3.14159265f;

// One output file: its name, canvas size in pixels and drawing routine. writeImages makes the
// canvas from these sizes, and many routines derive their geometry from it.
struct Picture
{
    std::string file;
    int width, height;
    std::function<void(Canvas&)> draw;
};

// --- Materials -------------------------------------------------------------

struct Material
{
    // Compared as text to choose the texture, and used as the first part of the block file names.
    const char* name;
    Colour base, line;
    // Read only by the glass branch of materialTexture; wood and stone keep the alpha of their
    // base colour.
    float alpha;
};

// Wood must stay first, because drawLauncher and drawLevelTile take entry 0. The order also
// decides the seeds that pictures() hands out. A name other than wood or stone gets the glass
// texture.
const Material MATERIALS[] = {
    {"wood", rgb(0xc98a4b), rgb(0x5a3417), 1.0f},
    {"stone", rgb(0x9aa0a8), rgb(0x3e4248), 1.0f},
    {"glass", rgb(0xb8e8f4), rgb(0x4f93a8), 0.62f},
};

Colour materialTexture(const Material& m, float x, float y, float w, float h, unsigned seed)
{
    const std::string name = m.name;
    if (name == "wood") {
        // Grain runs along the longer side.
        const float along = w >= h ? x : y, across = w >= h ? y : x;
        // The warp shifts the rings by up to 6 pixels so that they wander. One ring takes about
        // 5.7 pixels, which is 2 * PI / 1.1.
        const float warp = fbm(along * 0.05f, across * 0.2f, seed, 3) * 6.0f;
        const float rings = 0.5f + 0.5f * std::sin((across + warp) * 1.1f);
        Colour c = mix(shade(m.base, 1.08f), shade(m.base, 0.78f), rings * 0.7f);
        // Sampling slowly along the grain and quickly across it stretches the noise into thin
        // streaks, with a brightness factor from 0.92 to 1.08.
        return shade(c, 0.92f + 0.16f * noise(along * 0.3f, across * 2.0f, seed + 5));
    }
    if (name == "stone") {
        const float n = fbm(x * 0.12f, y * 0.12f, seed, 4);
        Colour c = mix(shade(m.base, 0.8f), shade(m.base, 1.12f), n);
        // Darkens the spots where a finer noise peaks, which gives scattered speckles on top of
        // the broad clouds of n.
        if (noise(x * 0.9f, y * 0.9f, seed + 3) > 0.86f)
            c = shade(c, 0.82f);
        return c;
    }
    // Glass: a pale body with a diagonal sheen.
    const float sheen = smooth(0.0f, 0.12f, std::fabs(std::fmod((x + y) / (w + h) + 0.65f, 1.0f) - 0.5f));
    // The sheen value is 0 in the middle of the bright band and 1 away from it. The middle lies
    // where (x + y) / (w + h) is 0.85, since 0.85 + 0.65 leaves 0.5 after the modulo. There the
    // colour is 60 percent white and the alpha 0.87, against plain base colour and 0.62 elsewhere.
    Colour c = mix(rgb(0xffffff), m.base, 0.4f + 0.6f * sheen);
    c.a = m.alpha + (1 - sheen) * 0.25f;
    return c;
}

// Cracks: random walks from the edges towards the inside.
void drawCracks(Canvas& c, int count, unsigned seed, const Colour& colour)
{
    const float w = float(c.width()), h = float(c.height());
    for (int i = 0; i < count; ++i) {
        // A crack uses the seeds s to s + 3, so steps of 101 keep the cracks of one picture from
        // sharing noise.
        const unsigned s = seed + unsigned(i) * 101u;
        float x = noise(float(i) * 3.1f, 0.5f, s) * w, y = noise(0.5f, float(i) * 2.7f, s + 1) * h;
        float angle = noise(float(i), float(i), s + 2) * 2 * PI;
        // The step follows the shorter side: 8.8 pixels on a 40 x 40 block and 4.4 on a 160 x 20
        // one. Segments may run off the picture, because filling visits only existing pixels.
        const float step = std::max(3.0f, std::min(w, h) * 0.22f);
        for (int k = 0; k < 5; ++k) {
            const float nx = x + std::cos(angle) * step, ny = y + std::sin(angle) * step;
            c.line(x, y, nx, ny, k == 0 ? 1.6f : 1.1f, colour);
            // The third segment also sprouts a shorter side branch, turned by 1.1 radians from the
            // current direction.
            if (k == 2) {
                const float bx = nx + std::cos(angle + 1.1f) * step * 0.7f, by = ny + std::sin(angle + 1.1f) * step * 0.7f;
                c.line(nx, ny, bx, by, 0.9f, colour);
            }
            x = nx, y = ny;
            // Noise around 0.5 turns the walk by at most 0.8 radians either way, so it bends
            // without doubling back at one joint.
            angle += (noise(float(k) * 1.7f, float(i), s + 3) - 0.5f) * 1.6f;
        }
    }
}

// Paints from the bottom up: textured body with outline, then cracks, then the bite. The bite has
// to come last, as a mask removes only what has been drawn before it.
void drawBlock(Canvas& c, const Material& m, int damage, unsigned seed)
{
    const float w = float(c.width()), h = float(c.height());
    // The edge runs through the centres of the border pixels, which therefore get half coverage:
    // at width 40, x = 0.5 is 19.5 from the centre, the same as the half width.
    auto shape = [w, h](float x, float y) { return sdBox(x, y, w / 2, h / 2, w / 2 - 0.5f, h / 2 - 0.5f, 3.0f); };
    c.fillOutlined(shape, [&](float x, float y, float d) {
        Colour t = materialTexture(m, x, y, w, h, seed);
        // A bevel: light along the top and left, dark along the bottom and right.
        const float edge = smooth(-6.0f, -1.5f, d);
        // The two terms add up to 1 at the top left, 0.4 at the top right, -0.4 at the bottom left
        // and -1 at the bottom right. The brightness factor thus runs from 1.25 down to 0.75 near
        // the edge and fades to 1 six pixels inside.
        const float light = (x < w / 2 ? 1.0f : -1.0f) * 0.3f + (y < h / 2 ? 1.0f : -1.0f) * 0.7f;
        return shade(t, 1.0f + edge * light * 0.25f);
    }, m.line, 1.5f);
    if (std::string(m.name) == "stone") {
        // Mortar-like chips in the corners.
        c.fill([=](float x, float y) { return sdCircle(x, y, w - 6, h - 6, 1.5f); }, shade(m.line, 1.3f));
    }
    // State 1 has no cracks, state 2 has two and state 3 has five.
    if (damage >= 2) {
        const Colour crack = std::string(m.name) == "glass" ? rgb(0xffffff, 0.95f) : shade(m.line, 0.7f);
        drawCracks(c, damage == 2 ? 2 : 5, seed + 77u, crack);
    }
    // Negating the circle keeps what lies outside it. On a 40 x 40 block the circle sits at (36.8,
    // 4) with radius 14. Only alpha changes, so the bitten edge gets no outline.
    if (damage >= 3)
        c.clip([=](float x, float y) {
            // A bite out of one corner.
            return -(sdCircle(x, y, w * 0.92f, h * 0.1f, std::min(w, h) * 0.35f));
        });
}

// --- Faces -----------------------------------------------------------------

void drawEyes(Canvas& c, float cx, float cy, float r, bool squint, const Colour& brow)
{
    // Offsets and eye size scale with the face radius r, so the same face fits differently sized
    // bodies.
    const float ex = r * 0.36f, ey = -r * 0.12f, er = r * 0.22f;
    for (float side : {-1.0f, 1.0f}) {
        const float x = cx + side * ex, y = cy + ey;
        // A squinting eye is a single slanted stroke; side flips the slope so that the two mirror
        // each other. The white, pupil and brow are skipped.
        if (squint) {
            c.line(x - er, y - er * 0.5f * side, x + er, y + er * 0.5f * side, std::max(1.5f, r * 0.1f), brow);
            continue;
        }
        c.fill([=](float px, float py) { return sdCircle(px, py, x, y, er); }, rgb(0xffffff));
        // The offset is not multiplied by side, so both pupils look the same way, to the right and
        // slightly down.
        c.fill([=](float px, float py) { return sdCircle(px, py, x + er * 0.25f, y + er * 0.1f, er * 0.5f); },
               rgb(0x1a1a22));
        c.fill([=](float px, float py) { return sdCircle(px, py, x + er * 0.05f, y - er * 0.25f, er * 0.18f); },
               rgb(0xffffff));
        // A determined brow.
        c.line(x - er * 1.1f, y - er * 1.5f + side * er * 0.35f, x + er * 1.1f, y - er * 1.5f - side * er * 0.35f,
               std::max(1.5f, r * 0.09f), brow);
    }
}

// The hit flag changes only the eyes and mouth, so the normal and hit pictures share the same
// outline and can replace each other without a jump. Body and belly are 0xRRGGBB colours.
void drawShot(Canvas& c, int body, int belly, bool hit, bool heavy)
{
    const float w = float(c.width()), h = float(c.height());
    const float cx = w / 2, cy = h / 2, r = w / 2 - 1.5f;
    const Colour base = rgb(body);
    c.fillOutlined([=](float x, float y) { return sdCircle(x, y, cx, cy, r); }, [=](float x, float y, float) {
        // Light from the top left.
        const float l = clamp01(1.0f - std::hypot(x - (cx - r * 0.35f), y - (cy - r * 0.4f)) / (r * 1.8f));
        // The factor runs from 0.75 to 1.25. Below 1 shade multiplies the colour; above 1 it moves
        // it towards white.
        Colour col = shade(base, 0.75f + 0.5f * l);
        // Diagonal stripes 2 units wide, repeating every 9 units of x - y. Adding 100 keeps the
        // value positive on these small pictures; otherwise fabs would mirror the pattern about
        // the diagonal.
        if (heavy && std::fmod(std::fabs(x - y + 100.0f), 9.0f) < 2.0f)
            col = shade(col, 0.8f);
        return col;
    }, shade(base, 0.45f), 1.5f);
    c.fill([=](float x, float y) { return sdCircle(x, y, cx, cy + r * 0.5f, r * 0.5f); },
           [=](float, float, float) { return rgb(belly, 0.9f); });
    // The mask is one pixel larger than the body, so the soft edge of the body survives: where
    // that edge ends, at r + 0.5, the mask distance is -0.5, which is full coverage. Eyes and
    // mouth come later and are not masked.
    c.clip([=](float x, float y) { return sdCircle(x, y, cx, cy, r + 1.0f); });
    drawEyes(c, cx, cy, r, hit, shade(base, 0.35f));
    // Mouth: a small grin, or an "o" when hit.
    if (hit)
        c.fill([=](float x, float y) { return sdCircle(x, y, cx, cy + r * 0.42f, r * 0.14f); }, rgb(0x3a1010));
    else
        c.fill([=](float x, float y) {
            // The larger of one distance and the negated other subtracts the second circle from
            // the first. What remains is a crescent, 0.12 r thick at its lowest point.
            return std::max(sdCircle(x, y, cx, cy + r * 0.2f, r * 0.35f), -(sdCircle(x, y, cx, cy + r * 0.05f, r * 0.38f)));
        }, rgb(0x3a1010));
}

void drawTarget(Canvas& c, bool hit)
{
    // A jelly drop: a wobbly dome with two eyes and little feet.
    const float w = float(c.width()), h = float(c.height());
    const float cx = w / 2, cy = h * 0.56f, r = w * 0.44f;
    const Colour base = rgb(0x8e5cc8);
    auto shape = [=](float x, float y) {
        const float dome = sdCircle(x, y, cx, cy, r);
        const float flat = y - (h - 2.0f);
        // The maximum intersects the circle with the half plane above the floor line. At 36 x 36
        // the circle would reach y = 36 and is cut at 34. The sine then moves the edge by up to
        // 0.8 pixels in five waves around the centre, whatever the picture size.
        return std::max(dome, flat) + std::sin(std::atan2(y - cy, x - cx) * 5.0f) * 0.8f;
    };
    c.fillOutlined(shape, [=](float x, float y, float) {
        const float l = clamp01(1.0f - std::hypot(x - (cx - r * 0.3f), y - (cy - r * 0.5f)) / (r * 1.7f));
        Colour col = shade(base, 0.8f + 0.45f * l);
        col.a = 0.96f;
        return col;
    }, shade(base, 0.45f), 1.5f);
    c.fill([=](float x, float y) { return sdCircle(x, y, cx - r * 0.45f, cy - r * 0.55f, r * 0.14f); },
           rgb(0xffffff, 0.7f));
    // Eyes are sized for a slightly smaller radius than the body, and the hit flag makes them
    // squint as on the shots.
    drawEyes(c, cx, cy, r * 0.9f, hit, shade(base, 0.3f));
    if (hit)
        c.line(cx - r * 0.25f, cy + r * 0.4f, cx + r * 0.25f, cy + r * 0.3f, 2.0f, rgb(0x2a1038));
    else
        c.fill([=](float x, float y) { return sdBox(x, y, cx, cy + r * 0.38f, r * 0.22f, r * 0.06f, r * 0.05f); },
               rgb(0x2a1038));
}

// --- Launcher and effects --------------------------------------------------

void drawLauncher(Canvas& c)
{
    const float w = float(c.width()), h = float(c.height());
    const Material& wood = MATERIALS[0];
    auto fork = [=](float x, float y) {
        const float stem = sdSegment(x, y, w / 2, h - 6, w / 2, h * 0.5f) - 7.0f;
        const float left = sdSegment(x, y, w / 2, h * 0.52f, 10, 10) - 6.0f;
        const float right = sdSegment(x, y, w / 2, h * 0.52f, w - 10, 10) - 6.0f;
        // The minimum joins the three capsules into one shape. Filling them together puts the
        // outline around the whole fork instead of across the joints.
        return std::min({stem, left, right});
    };
    c.fillOutlined(fork, [&](float x, float y, float) { return materialTexture(wood, y, x, 10, 40, 9u); }, wood.line,
                   1.5f);
    // Bindings where the band is tied.
    for (float x : {10.0f, w - 10.0f})
        c.fill([=](float px, float py) { return sdBox(px, py, x, 16, 7, 3, 1.5f); }, rgb(0x6b4a2b));
    // Drawn after the fork so that this foot covers the rounded lower end of the stem.
    c.fill([=](float px, float py) { return sdBox(px, py, w / 2, h - 4, 14, 4, 2); }, rgb(0x4b3620));
}

// Hardness is the share of the radius that keeps full alpha: 0.85 gives a nearly solid dot, while
// 0 fades right from the centre. It must stay below 1, or the fade has no width to divide by.
// Centre and radius come from the width, so the canvas should be square.
void drawSoftDot(Canvas& c, const Colour& colour, float hardness)
{
    const float w = float(c.width()), r = w / 2 - 0.5f;
    c.fill([=](float x, float y) { return sdCircle(x, y, w / 2, w / 2, r); }, [=](float x, float y, float) {
        Colour col = colour;
        col.a *= 1.0f - smooth(hardness * r, r, std::hypot(x - w / 2, y - w / 2));
        return col;
    });
}

float sdStar(float x, float y, float cx, float cy, float outer, float inner)
{
    // Inside test by angle: the boundary radius between the points.
    const float a = std::atan2(y - cy, x - cx) + PI / 2;
    const float seg = 2 * PI / 5;
    // Adding 100 whole segments keeps the argument of fmod positive without changing the result.
    // Straight up, a is 0, so t ends as 1 and a point of the star faces upwards.
    float t = std::fmod(a + 100 * seg, seg) / seg;
    t = std::fabs(t - 0.5f) * 2.0f; // 1 at the points, 0 between them
    // Squaring t pulls the radius in quickly beside a point, which makes the arms slimmer than a
    // linear ramp would.
    const float radius = inner + (outer - inner) * t * t;
    // Measured along the radius, the gap to a slanted edge is longer than the true distance. The
    // factor 0.8 reduces it, which also affects the width of the outline.
    return (std::hypot(x - cx, y - cy) - radius) * 0.8f;
}

void drawStar(Canvas& c, bool full)
{
    // The centre sits a little low because the top point reaches the full outer radius while the
    // two lowest points reach only about 0.81 of it downwards.
    const float w = float(c.width()), cx = w / 2, cy = w / 2 + w * 0.03f, outer = w * 0.47f, inner = w * 0.22f;
    const Colour gold = rgb(0xffcc33), line = rgb(0x9a6a00);
    const Colour empty = rgb(0x6b7280, 0.75f), emptyLine = rgb(0x3a3f4a, 0.9f);
    c.fillOutlined([=](float x, float y) { return sdStar(x, y, cx, cy, outer, inner); }, [=](float, float y, float) {
        return full ? mix(rgb(0xfff1a8), gold, clamp01(y / w * 1.6f)) : empty;
    }, full ? line : emptyLine, std::max(1.2f, w * 0.05f));
}

// --- Theme -----------------------------------------------------------------

void drawSky(Canvas& c, int top, int bottom)
{
    const float h = float(c.height());
    // A constant distance of -1 means full coverage, so the whole canvas is painted without a soft
    // border.
    c.fill([](float, float) { return -1.0f; }, [=](float, float y, float) { return mix(rgb(top), rgb(bottom), y / h); });
}

// A band of hills that tiles horizontally: heights from periodic noise.
void drawHills(Canvas& c, int colourTop, int colourBottom, float base, float amplitude, unsigned seed, int bumps)
{
    const float w = float(c.width()), h = float(c.height());
    // The value bumps is both the number of noise cells across the picture and the period, so the
    // left and right ends meet. Since y grows downwards, more noise means a higher hill: base 110
    // and amplitude 80 put the ridge between y = 30 and y = 110.
    auto ridge = [=](float x) { return base - amplitude * fbm(x / w * float(bumps), 0.5f, seed, 3, bumps); };
    c.fill([=](float x, float y) { return ridge(x) - y; }, [=](float x, float y, float) {
        const float t = clamp01((y - ridge(x)) / (h - base + amplitude));
        Colour col = mix(rgb(colourTop), rgb(colourBottom), t);
        return shade(col, 0.95f + 0.1f * noise(x * 0.1f, y * 0.1f, seed + 9, int(w * 0.1f)));
    });
}

void drawGround(Canvas& c)
{
    const float w = float(c.width()), h = float(c.height());
    c.fill([](float, float) { return -1.0f; }, [=](float x, float y, float) {
        // The grass is 12 to 16 pixels deep. At a width of 256 the noise spans exactly 64 cells,
        // equal to its period, so this edge meets itself when the picture repeats.
        const float grass = 12.0f + 4.0f * noise(x * 0.25f, 0.0f, 31u, int(w * 0.25f));
        if (y < grass)
            return shade(rgb(0x6cc04a), 0.85f + 0.3f * noise(x * 0.7f, y * 0.7f, 32u, int(w * 0.7f)) - y / grass * 0.15f);
        const float n = fbm(x * 0.08f, y * 0.08f, 33u, 3, int(w * 0.08f));
        // Soil darkens with depth, and the noise adds up to 0.4 to the blend so that the change is
        // patchy rather than a straight gradient.
        Colour dirt = mix(rgb(0x8a5a34), rgb(0x6e4426), clamp01((y - grass) / h + n * 0.4f));
        if (noise(x * 0.5f, y * 0.5f, 34u, int(w * 0.5f)) > 0.8f)
            dirt = rgb(0xa07a55);
        return dirt;
    });
}

void drawWater(Canvas& c)
{
    const float w = float(c.width()), h = float(c.height());
    // Four whole waves fit the width, so the surface joins up when tiled; it moves between y = 2.5
    // and y = 7.5. The glints below use six whole waves for the same reason, and their y term
    // slants them.
    auto surface = [=](float x) { return 5.0f + 2.5f * std::sin(x / w * 2 * PI * 4); };
    c.fill([=](float x, float y) { return surface(x) - y; }, [=](float x, float y, float) {
        Colour col = mix(rgb(0x4fb3e8, 0.78f), rgb(0x1d5f9e, 0.9f), clamp01(y / h));
        if (y - surface(x) < 2.5f)
            col = rgb(0xe6f7ff, 0.95f);
        else if (std::sin(x / w * 2 * PI * 6 + y * 0.4f) > 0.96f)
            col = shade(col, 1.25f);
        return col;
    });
}

void drawCloud(Canvas& c)
{
    const float w = float(c.width()), h = float(c.height());
    auto shape = [=](float x, float y) {
        // The puffs and the flat base are merged before filling. Filled one by one, their partly
        // transparent colours would build up where they overlap.
        return std::min({sdCircle(x, y, w * 0.3f, h * 0.62f, h * 0.3f), sdCircle(x, y, w * 0.5f, h * 0.45f, h * 0.38f),
                         sdCircle(x, y, w * 0.7f, h * 0.6f, h * 0.3f),
                         sdBox(x, y, w * 0.5f, h * 0.75f, w * 0.3f, h * 0.17f, h * 0.15f)});
    };
    c.fill(shape, [=](float, float y, float) { return mix(rgb(0xffffff, 0.95f), rgb(0xdbe7f3, 0.95f), y / h); });
}

// --- UI --------------------------------------------------------------------

void drawButton(Canvas& c, bool pressed)
{
    const float w = float(c.width()), h = float(c.height());
    // At height 56 the face spans y = 1 to 51 when released and 4 to 54 when pressed: the same
    // size, moved down by 3. The dark backing ends at 55, so its visible rim shrinks from 4 pixels
    // to 1.
    const float drop = pressed ? 1.0f : 4.0f, top = pressed ? 3.0f : 0.0f;
    c.fill([=](float x, float y) { return sdBox(x, y, w / 2, h / 2 + 2, w / 2 - 1, h / 2 - 3, 12); }, rgb(0x2d6a1f));
    c.fillOutlined([=](float x, float y) { return sdBox(x, y, w / 2, (h - drop) / 2 + top * 0.5f, w / 2 - 1, (h - drop - top) / 2 - 1, 12); },
        [=](float, float y, float) { return mix(rgb(pressed ? 0x79c257 : 0x9be070), rgb(pressed ? 0x4f9a36 : 0x5cb03e), y / h); },
        rgb(0x2d6a1f), 2.0f);
    c.fill([=](float x, float y) { return sdBox(x, y, w / 2, top + 9, w / 2 - 14, 3, 3); }, rgb(0xffffff, pressed ? 0.15f : 0.3f));
}

void drawRoundButton(Canvas& c, bool pressed)
{
    const float w = float(c.width()), r = w / 2 - 2;
    c.fill([=](float x, float y) { return sdCircle(x, y, w / 2, w / 2 + 2, r); }, rgb(0x1f4f7a));
    // Pressing moves the face down by 2 pixels over a backing that stays in place.
    const float dy = pressed ? 2.0f : 0.0f;
    c.fillOutlined([=](float x, float y) { return sdCircle(x, y, w / 2, w / 2 - 1 + dy, r - 1); },
        [=](float, float y, float) { return mix(rgb(pressed ? 0x6fb1e8 : 0x8fd0ff), rgb(pressed ? 0x3a7fc0 : 0x4a90d9), y / w); },
        rgb(0x1f4f7a), 2.0f);
}

// Dark, so that the white font reads on it. The game script fills the
// panel's centre with the same colour (gamelogic.lua, UI.panel).
const int PANEL_FILL = 0x3b2a1e;
const float PANEL_ALPHA = 0.96f;
// Length of the edge pieces: longer than any panel side.
const int PANEL_EDGE = 512;

// Corner radius and inset together take 12.5 pixels, which fits the 16-pixel corner pieces cut by
// drawPanelPiece. A curve reaching beyond 16 would enter the edge pieces, which must look the same
// along their length.
void drawPanel(Canvas& c)
{
    const float w = float(c.width()), h = float(c.height());
    c.fillOutlined([=](float x, float y) { return sdBox(x, y, w / 2, h / 2, w / 2 - 0.5f, h / 2 - 0.5f, 12); },
        [](float, float, float) { return rgb(PANEL_FILL, PANEL_ALPHA); }, rgb(0xd9b27c), 3.0f);
}

// A piece of the 48 x 48 panel: column i, row j of the 3 x 3 grid, 16 x 16
// pixels. The canvas may be longer than that along a straight edge, which
// is the same all along: stretched shorter, the piece keeps its ends solid
// (stretched longer, the filtering blurs them into the transparent gaps of
// the sheet).
void drawPanelPiece(Canvas& c, int i, int j)
{
    Canvas panel(48, 48);
    drawPanel(panel);
    // Multiplying before dividing maps the canvas onto 16 source pixels: with a length of 512, x =
    // 511 gives 15, and one source column covers 32 columns. At 16 pixels this is a plain copy.
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            c.at(x, y) = panel.at(i * 16 + x * 16 / c.width(), j * 16 + y * 16 / c.height());
}

const Colour ICON = rgb(0xffffff);

// Offsets are fixed pixels for a 32 x 32 canvas, so m is 16. The kinds must match the list in
// pictures(); an unmatched kind leaves the picture fully transparent.
void drawIcon(Canvas& c, const std::string& kind)
{
    const float w = float(c.width()), m = w / 2;
    auto fill = [&](const std::function<float(float, float)>& d) { c.fill(d, ICON); };
    if (kind == "pause") {
        fill([=](float x, float y) { return std::min(sdBox(x, y, m - 6, m, 3.5f, 10, 1.5f), sdBox(x, y, m + 6, m, 3.5f, 10, 1.5f)); });
    } else if (kind == "play" || kind == "next") {
        // Subtracting 1 grows the triangle by a pixel and rounds its corners.
        fill([=](float x, float y) { return sdTriangle(x, y, m - 7, m - 11, m - 7, m + 11, m + 11, m) - 1; });
        if (kind == "next")
            fill([=](float x, float y) { return sdBox(x, y, m + 12, m, 2, 10, 1); });
    } else if (kind == "restart") {
        c.fill([=](float x, float y) {
            // The absolute value turns a circle into a ring, here 4.4 pixels thick. The box then
            // cuts a gap at the upper right, where the arrow head is drawn next.
            const float ring = std::fabs(sdCircle(x, y, m, m, 9)) - 2.2f;
            return std::max(ring, -(sdBox(x, y, m + 8, m - 8, 5, 5, 0)));
        }, ICON);
        fill([=](float x, float y) { return sdTriangle(x, y, m + 3, m - 14, m + 3, m - 4, m + 11, m - 9); });
    } else if (kind == "menu") {
        for (float dy : {-7.0f, 0.0f, 7.0f})
            fill([=](float x, float y) { return sdBox(x, y, m, m + dy, 10, 2, 1.5f); });
    } else if (kind == "sound_on" || kind == "sound_off") {
        fill([=](float x, float y) {
            return std::min(sdBox(x, y, m - 8, m, 3.5f, 5, 1), sdTriangle(x, y, m - 8, m, m + 1, m - 10, m + 1, m + 10));
        });
        if (kind == "sound_on") {
            for (float r : {7.0f, 12.0f})
                c.fill([=](float x, float y) {
                    // The second term keeps only the part of the ring right of x = m + 3, which
                    // leaves an arc facing away from the speaker.
                    return std::max(std::fabs(sdCircle(x, y, m - 2, m, r)) - 1.3f, -(x - (m + 3)));
                }, ICON);
        } else {
            c.line(m + 4, m - 5, m + 12, m + 5, 2.8f, rgb(0xff6b6b));
            c.line(m + 4, m + 5, m + 12, m - 5, 2.8f, rgb(0xff6b6b));
        }
    } else if (kind == "lock") {
        // Keeps the ring above y = m - 2, exactly where the top of the lock body begins.
        c.fill([=](float x, float y) { return std::max(std::fabs(sdCircle(x, y, m, m - 4, 6)) - 2, y - (m - 2)); }, rgb(0xd0d4dc));
        c.fillOutlined([=](float x, float y) { return sdBox(x, y, m, m + 5, 9, 7, 2); },
            [](float, float, float) { return rgb(0xf2c14e); }, rgb(0x8a6a10), 1.5f);
    } else if (kind == "settings") {
        c.fill([=](float x, float y) {
            const float a = std::atan2(y - m, x - m);
            // The cosine has eight peaks per turn, so the radius switches between 10 and 13 to
            // form eight teeth.
            const float r = 10.0f + (std::cos(a * 8) > 0.2f ? 3.0f : 0.0f);
            return std::max(std::hypot(x - m, y - m) - r, -(sdCircle(x, y, m, m, 4.0f)));
        }, ICON);
    }
}

void drawLevelTile(Canvas& c, bool locked)
{
    const float w = float(c.width());
    c.fill([=](float x, float y) { return sdBox(x, y, w / 2, w / 2 + 2, w / 2 - 2, w / 2 - 3, 10); }, rgb(0x5a3417));
    c.fillOutlined([=](float x, float y) { return sdBox(x, y, w / 2, w / 2 - 1, w / 2 - 2, w / 2 - 3, 10); },
        [=](float x, float y, float) {
            // For wood the sizes passed here only choose the grain direction; a width above the
            // height makes it run horizontally.
            return locked ? mix(rgb(0xa7a9ad), rgb(0x7d8086), y / w) : materialTexture(MATERIALS[0], x, y, w, w * 0.5f, 41u);
        }, rgb(0x5a3417), 2.5f);
}

void drawCursor(Canvas& c)
{
    c.fillOutlined([](float x, float y) { return sdTriangle(x, y, 2, 2, 2, 20, 15, 14); },
        [](float, float, float) { return rgb(0xffffff); }, rgb(0x20242c), 1.5f);
}

void drawAim(Canvas& c)
{
    const float w = float(c.width()), m = w / 2;
    c.fill([=](float x, float y) { return std::fabs(sdCircle(x, y, m, m, m - 5)) - 1.5f; }, rgb(0xffffff, 0.9f));
    for (int k = 0; k < 4; ++k) {
        const float a = float(k) * PI / 2;
        // The ticks run from radius 6 to 15 at 32 pixels, crossing the ring at 11.
        c.line(m + std::cos(a) * (m - 10), m + std::sin(a) * (m - 10), m + std::cos(a) * (m - 1), m + std::sin(a) * (m - 1), 2,
               rgb(0xffffff, 0.9f));
    }
}

void drawResizer(Canvas& c)
{
    for (int k = 0; k < 3; ++k) {
        // The offsets 4, 8 and 12 give three parallel diagonals, growing longer away from the
        // bottom right corner.
        const float o = 4.0f + float(k) * 4.0f;
        c.line(15 - o, 15, 15, 15 - o, 1.5f, rgb(0x9aa0a8, 0.9f));
    }
}

std::vector<Picture> pictures()
{
    std::vector<Picture> list;
    // Blocks: material x shape x damage state 1 (whole) to 3 (nearly broken).
    struct Shape
    {
        const char* name;
        int w, h;
    };
    const Shape shapes[] = {{"square", 40, 40}, {"bar_long", 160, 20}, {"bar_short", 80, 20}};
    unsigned seed = 1;
    for (const Material& m : MATERIALS)
        for (const Shape& s : shapes)
            for (int damage = 1; damage <= 3; ++damage) {
                // A running seed gives every block picture its own texture, so the three damage
                // states differ in grain as well as in cracks. Adding a material or shape in the
                // middle changes the pictures after it.
                const unsigned blockSeed = seed++ * 131u;
                // Names look like wood_square_1.png. The callback runs after this function has
                // returned: the reference to m stays valid because MATERIALS is static, while the
                // loop values have to be captured by copy.
                list.push_back({std::string(m.name) + "_" + s.name + "_" + std::to_string(damage) + ".png", s.w, s.h,
                                [&m, damage, blockSeed](Canvas& c) { drawBlock(c, m, damage, blockSeed); }});
            }
    // Projectiles and targets.
    list.push_back({"shot_red.png", 32, 32, [](Canvas& c) { drawShot(c, 0xe0483e, 0xf6d7b0, false, false); }});
    // A normal and a hit picture use the same size and colours and differ only in the hit flag.
    list.push_back({"shot_red_hit.png", 32, 32, [](Canvas& c) { drawShot(c, 0xe0483e, 0xf6d7b0, true, false); }});
    list.push_back({"shot_blue.png", 22, 22, [](Canvas& c) { drawShot(c, 0x3f8fe0, 0xd7ecff, false, false); }});
    list.push_back({"shot_blue_hit.png", 22, 22, [](Canvas& c) { drawShot(c, 0x3f8fe0, 0xd7ecff, true, false); }});
    list.push_back({"shot_heavy.png", 40, 40, [](Canvas& c) { drawShot(c, 0x4a4e5a, 0x9aa0a8, false, true); }});
    list.push_back({"shot_heavy_hit.png", 40, 40, [](Canvas& c) { drawShot(c, 0x4a4e5a, 0x9aa0a8, true, true); }});
    list.push_back({"target_small.png", 36, 36, [](Canvas& c) { drawTarget(c, false); }});
    list.push_back({"target_small_hit.png", 36, 36, [](Canvas& c) { drawTarget(c, true); }});
    list.push_back({"target_large.png", 52, 52, [](Canvas& c) { drawTarget(c, false); }});
    list.push_back({"target_large_hit.png", 52, 52, [](Canvas& c) { drawTarget(c, true); }});
    list.push_back({"launcher.png", 64, 120, drawLauncher});
    list.push_back({"launcher_band.png", 8, 8, [](Canvas& c) { c.fill([](float, float) { return -1.0f; }, rgb(0x4b2a18)); }});
    list.push_back({"launcher_pouch.png", 24, 16, [](Canvas& c) {
        c.fillOutlined([](float x, float y) { return sdBox(x, y, 12, 8, 11, 6, 5); },
                       [](float, float, float) { return rgb(0x7a4a28); }, rgb(0x3a2010), 1.5f);
    }});
    // Trails, puffs and particles.
    // The last flight's trail stays beside the next aim: its dots and its
    // puff are fainter than the aiming dots, and its dots smaller than the
    // smallest the aim draws (six tenths of the aiming dot).
    list.push_back({"trail_1.png", 4, 4, [](Canvas& c) { drawSoftDot(c, rgb(0xffffff, 0.5f), 0.85f); }});
    list.push_back({"trail_2.png", 4, 4, [](Canvas& c) { drawSoftDot(c, rgb(0xffffff, 0.5f), 0.85f); }});
    list.push_back({"trail_3.png", 3, 3, [](Canvas& c) { drawSoftDot(c, rgb(0xffffff, 0.45f), 0.85f); }});
    list.push_back({"sling_dot.png", 10, 10, [](Canvas& c) { drawSoftDot(c, rgb(0xffffff, 0.9f), 0.7f); }});
    list.push_back({"puff.png", 20, 20, [](Canvas& c) { drawSoftDot(c, rgb(0xffffff, 0.5f), 0.2f); }});
    list.push_back({"particle_smoke.png", 32, 32, [](Canvas& c) { drawSoftDot(c, rgb(0xe8e8e8, 0.7f), 0.0f); }});
    list.push_back({"particle_spark.png", 8, 8, [](Canvas& c) { drawSoftDot(c, rgb(0xfff4c0, 1.0f), 0.3f); }});
    list.push_back({"particle_splash.png", 10, 10, [](Canvas& c) { drawSoftDot(c, rgb(0xbfe8ff, 0.9f), 0.5f); }});
    list.push_back({"particle_wood.png", 10, 6, [](Canvas& c) {
        c.fillOutlined([](float x, float y) { return sdBox(x, y, 5, 3, 4.5f, 2.5f, 1); },
                       [](float, float, float) { return rgb(0xc98a4b); }, rgb(0x5a3417), 1.0f);
    }});
    list.push_back({"particle_stone.png", 8, 8, [](Canvas& c) {
        c.fillOutlined([](float x, float y) { return sdTriangle(x, y, 1, 6, 4, 1, 7.5f, 7) - 0.3f; },
                       [](float, float, float) { return rgb(0x9aa0a8); }, rgb(0x3e4248), 1.0f);
    }});
    list.push_back({"particle_glass.png", 8, 8, [](Canvas& c) {
        c.fill([](float x, float y) { return sdTriangle(x, y, 1, 7, 3, 1, 7, 5); }, rgb(0xd8f4ff, 0.85f));
    }});
    list.push_back({"particle_star.png", 16, 16, [](Canvas& c) { drawStar(c, true); }});
    // Theme layers.
    list.push_back({"sky_day.png", 64, 256, [](Canvas& c) { drawSky(c, 0x5fa8e8, 0xd8f0ff); }});
    list.push_back({"sky_dusk.png", 64, 256, [](Canvas& c) { drawSky(c, 0x3a3f8f, 0xf4a36b); }});
    list.push_back({"cloud.png", 160, 64, drawCloud});
    list.push_back({"hills_far.png", 512, 160, [](Canvas& c) { drawHills(c, 0x9cc9a8, 0x7fb08f, 110, 80, 51u, 4); }});
    list.push_back({"hills_near.png", 512, 128, [](Canvas& c) { drawHills(c, 0x78b858, 0x4f8f3a, 84, 60, 52u, 3); }});
    list.push_back({"ground.png", 256, 64, drawGround});
    list.push_back({"water.png", 256, 64, drawWater});
    // UI.
    list.push_back({"button.png", 200, 56, [](Canvas& c) { drawButton(c, false); }});
    list.push_back({"button_pressed.png", 200, 56, [](Canvas& c) { drawButton(c, true); }});
    list.push_back({"button_round.png", 64, 64, [](Canvas& c) { drawRoundButton(c, false); }});
    list.push_back({"button_round_pressed.png", 64, 64, [](Canvas& c) { drawRoundButton(c, true); }});
    // Indexed as row j, then column i, in line with the grid that drawPanelPiece cuts.
    const char* pieces[3][3] = {{"box_tl", "box_t", "box_tr"}, {"box_l", "box_c", "box_r"}, {"box_bl", "box_b", "box_br"}};
    // Straight edges are stretched along one axis: box_t is 512 x 16 and box_l is 16 x 512, while
    // the corners and box_c stay 16 x 16.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            list.push_back({std::string(pieces[j][i]) + ".png", i == 1 && j != 1 ? PANEL_EDGE : 16,
                            j == 1 && i != 1 ? PANEL_EDGE : 16, [i, j](Canvas& c) { drawPanelPiece(c, i, j); }});
    list.push_back({"star_full.png", 48, 48, [](Canvas& c) { drawStar(c, true); }});
    list.push_back({"star_empty.png", 48, 48, [](Canvas& c) { drawStar(c, false); }});
    list.push_back({"star_small_full.png", 20, 20, [](Canvas& c) { drawStar(c, true); }});
    list.push_back({"star_small_empty.png", 20, 20, [](Canvas& c) { drawStar(c, false); }});
    // The callback copies just the pointer, which is enough because string literals live as long
    // as the program.
    for (const char* icon : {"pause", "play", "next", "restart", "menu", "sound_on", "sound_off", "lock", "settings"})
        list.push_back({std::string("icon_") + icon + ".png", 32, 32, [icon](Canvas& c) { drawIcon(c, icon); }});
    list.push_back({"level_tile.png", 72, 72, [](Canvas& c) { drawLevelTile(c, false); }});
    list.push_back({"level_tile_locked.png", 72, 72, [](Canvas& c) { drawLevelTile(c, true); }});
    list.push_back({"slider_track.png", 200, 12, [](Canvas& c) {
        c.fillOutlined([](float x, float y) { return sdBox(x, y, 100, 6, 99, 5, 5); },
                       [](float, float, float) { return rgb(0xd9c7a3); }, rgb(0x8a5a34), 1.5f);
    }});
    list.push_back({"slider_knob.png", 28, 28, [](Canvas& c) { drawRoundButton(c, false); }});
    list.push_back({"cursor.png", 24, 24, drawCursor});
    list.push_back({"cursor_aim.png", 32, 32, drawAim});
    list.push_back({"resizer.png", 16, 16, drawResizer});
    return list;
}

} // namespace

// Draws and saves one picture at a time in list order. The folder must already exist, since
// opening a file does not create it. A failed write throws out of the loop, leaving the earlier
// files on disk.
std::vector<std::string> writeImages(const std::string& folder)
{
    std::vector<std::string> written;
    for (const Picture& p : pictures()) {
        // A fresh canvas starts fully transparent, so nothing carries over from the previous
        // picture.
        Canvas canvas(p.width, p.height);
        p.draw(canvas);
        canvas.writePng(folder + "/" + p.file);
        written.push_back(p.file);
    }
    return written;
}

} // namespace art
