/*
 * Packs rectangles into rows, tallest first, on an image with power-of-two sides. place() guesses
 * a width from the total area, lets shelve() set the positions, and repeats with a doubled width
 * while the result is too tall; the last pass leaves the final positions.
 */
#include "Atlas.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pack
{

namespace
{

// Rounds up, so 300 gives 512; values below 1 give 1, and the result stops at 2^30.
int powerOfTwo(long long v)
{
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// Shelf packing at a fixed width; the height used.
int shelve(std::vector<Atlas::Item>& items, const std::vector<size_t>& order, int padding, int width)
{
    int x = padding;
    int y = padding;
    int shelf = 0;
    for (size_t i : order) {
        Atlas::Item& item = items[i];
        // The second test keeps a shelf's first item from opening another, empty shelf.
        if (x + item.width + padding > width && x > padding) {
            y += shelf + padding;
            x = padding;
            shelf = 0;
        }
        item.x = x;
        item.y = y;
        x += item.width + padding;
        shelf = std::max(shelf, item.height);
    }
    return y + shelf + padding;
}

} // namespace

void Atlas::place(std::vector<Item>& items, int padding, int& width, int& height)
{
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorts indices, so the caller's items keep their order; equal heights stay in input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].height > items[b].height; });
    long long area = 0;
    int widest = 0;
    for (const Item& item : items) {
        area += (long long)(item.width + padding) * (item.height + padding);
        widest = std::max(widest, item.width);
    }
    width = powerOfTwo(std::max<long long>(widest + 2LL * padding, (long long)std::ceil(std::sqrt(double(area)))));
    int used = shelve(items, order, padding, width);
    // Prefer a square-ish image: widen while the height is more than twice the width.
    while (used > 2 * width) {
        width *= 2;
        used = shelve(items, order, padding, width);
    }
    height = powerOfTwo(used);
}

} // namespace pack
