/*
 * Stands in for a real font in tests: the whole-text draw forwards to the range draw, which
 * appends its arguments to a public list that a test reads back. The metrics are fixed or set
 * through the constructor, so expected values can be worked out by hand.
 */
#pragma once

// A font that writes down what it is asked to draw; one pixel per byte wide.

#include "game/IFont.h"

#include <algorithm>
#include <string>
#include <vector>

namespace gametest
{

class RecordingFont : public game::IFont
{
public:
    struct Drawn
    {
        std::string text;
        int first;
        int count;
        float x, y;
        game::Anchor anchor;
    };
    std::vector<Drawn> draws;
    // What the factory that made it was given.
    std::string fontName;
    int size = 0;
    uint32_t colour = 0;

    RecordingFont(int ascent, int descent) : m_ascent(ascent), m_descent(descent) {}

    void drawString(gr::Context* context, const std::string& text, float x, float y, game::Anchor anchor) override
    {
        drawString(context, text, 0, int(text.size()), x, y, anchor);
    }
    void drawString(gr::Context*, const std::string& text, int first, int count, float x, float y,
        game::Anchor anchor) override
    {
        // Stores first and count exactly as passed, without clamping, so a test sees the caller's
        // own range.
        draws.push_back(Drawn{text, first, count, x, y, anchor});
    }
    std::string filter(const std::string& text) const override { return text; }
    bool isCharacterSupported(int) const override { return true; }
    int getStringWidth(const std::string& text, int first, int count) const override
    {
        // Clamping first to the text keeps size - first from going negative, which std::clamp
        // needs for its upper bound. For "abc", first 1 and count 99 give 2.
        const int size = int(text.size());
        first = std::clamp(first, 0, size);
        return std::clamp(count, 0, size - first);
    }
    int getMaxAscending() const override { return m_ascent; }
    int getMaxDescending() const override { return m_descent; }
    int getLeading() const override { return 3; }
    int getTracking() const override { return 1; }

private:
    int m_ascent;
    int m_descent;
};

} // namespace gametest
