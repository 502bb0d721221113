#pragma once

#include <algorithm>

namespace gr
{

// Integer rectangle in window pixels, origin at the top left, y down. Right and bottom
// are exclusive. Never normalised: an empty intersection has right < left or bottom < top.
class Rect
{
public:
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    Rect() = default;
    Rect(int width, int height) : right(width), bottom(height) {}
    Rect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

    void setLeft(int v) { left = v; }
    void setTop(int v) { top = v; }
    void setRight(int v) { right = v; }
    void setBottom(int v) { bottom = v; }

    int x() const { return left; }
    int y() const { return top; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }

    bool operator==(const Rect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }

    // Intersection.
    Rect& operator&=(const Rect& o)
    {
        left = std::max(left, o.left);
        top = std::max(top, o.top);
        right = std::min(right, o.right);
        bottom = std::min(bottom, o.bottom);
        return *this;
    }
    Rect operator&(const Rect& o) const { Rect r(*this); return r &= o; }

    // Union.
    Rect& operator|=(const Rect& o)
    {
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
        return *this;
    }
    Rect operator|(const Rect& o) const { Rect r(*this); return r |= o; }

    // This rectangle trimmed by another, one edge at a time, every test made against this
    // rectangle's own edges. An `other` strictly inside turns the result inside out.
    Rect difference(const Rect& o) const
    {
        Rect r(*this);
        if (left < o.right && o.right < right)
            r.left = o.right;
        if (left < o.left && o.left < right)
            r.right = o.left;
        if (top < o.bottom && o.bottom < bottom)
            r.top = o.bottom;
        if (top < o.top && o.top < bottom)
            r.bottom = o.top;
        return r;
    }

    // Strict: rectangles that only touch do not overlap.
    bool isOverlapping(const Rect& o) const
    {
        return o.left < right && left < o.right && o.top < bottom && top < o.bottom;
    }
};

} // namespace gr
