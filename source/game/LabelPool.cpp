/*
 * Caches rendered labels under a key made of their text and font values, within a byte budget. A
 * map finds labels by key while a separate list records the order of storing; both hold the same
 * keys, and the running total matches the labels in the map. Storing, evicting and clearing
 * therefore update all three together.
 */
#include "game/LabelPool.h"

#include "gr/Image.h"

#include <algorithm>
#include <tuple>

namespace game
{

namespace
{

// The bytes of s up to its first zero byte, the way the key has always read them.
template <class F> void eachByte(const std::string& s, F f)
{
    for (unsigned char c : s) {
        if (c == 0)
            break;
        f(c);
    }
}

} // namespace

LabelPool::Text::Text(const std::string& fontName, int size, int colour, const std::string& text, int style)
    : hash(LabelPool::hash(fontName, size, colour, text, style)), fontName(fontName), size(size), colour(colour),
      text(text), style(style)
{
}

// Ties do occur: with equal strings and style, size 1 with colour 0 hashes like size 0 with colour
// 33, since size is multiplied by 33 before colour is added.
template <class A, class B> bool LabelPool::KeyOrder::less(const A& a, const B& b)
{
    // The hash decides almost always; the rest only breaks ties between colliding keys.
    if (a.hash != b.hash)
        return a.hash < b.hash;
    return std::tie(a.size, a.colour, a.style, a.fontName, a.text) <
        std::tie(b.size, b.colour, b.style, b.fontName, b.text);
}

bool LabelPool::Text::operator==(const Text& other) const
{
    return hash == other.hash && size == other.size && colour == other.colour && style == other.style &&
        fontName == other.fontName && text == other.text;
}

LabelPool::Label::Label(gr::Image* image) : image(image), width(image->width()), height(image->height()) {}

LabelPool::Label::~Label() {}

LabelPool& LabelPool::instance()
{
    static LabelPool s_pool;
    return s_pool;
}

LabelPool::~LabelPool() {}

uint32_t LabelPool::hash(const std::string& fontName, int size, int colour, const std::string& text, int style)
{
    // With both strings empty, e is 5381 * 33 = 177573; size 1, colour 0 and style 0 then give
    // 177574 * 33 * 33 = 193378086.
    uint32_t h = 5381;
    eachByte(fontName, [&h](unsigned char c) { h = h * 33u + c; });
    uint32_t e = h * 33u;
    eachByte(text, [&e](unsigned char c) { e = (e + c) * 33u; });
    return ((e + uint32_t(size)) * 33u + uint32_t(colour)) * 33u + uint32_t(style);
}

int LabelPool::memoryUse(const Label& label)
{
    // Worked out afresh on storing and on release, so a label's width, height and image format
    // must not change while it is pooled, or the total drifts.
    return label.image->format().getMemoryUsage(label.width, label.height);
}

int LabelPool::addLabel(const std::string& fontName, int size, int colour, const std::string& text, int style,
    const lang::Ptr<Label>& label)
{
    Text key(fontName, size, colour, text, style);
    // A second label under one key would leave the order list with the key
    // twice and the total counting a label the map no longer holds.
    const auto old = m_labels.find(key);
    if (old != m_labels.end()) {
        m_totalBytes -= memoryUse(*old->second);
        m_order.erase(std::find(m_order.begin(), m_order.end(), key));
        m_labels.erase(old);
    }
    const int use = memoryUse(*label);
    // With 5000000 bytes held and 300000 to add, the sum passes 5242880, so labels go until at
    // most 4942880 bytes remain. The sum is 64-bit to avoid overflow, and the empty check ends the
    // loop for an oversized label.
    while (int64_t(m_totalBytes) + use > BUDGET && !m_order.empty())
        evictOldest();
    // The map copies the key before the list takes it by move; the other way round would store the
    // label under a moved-from key.
    m_labels[key] = label;
    m_order.push_front(std::move(key));
    m_totalBytes += use;
    return m_totalBytes;
}

void LabelPool::evictOldest()
{
    // New keys enter at the front, so the back is the oldest. It is popped last because the lookup
    // still refers to it.
    const auto found = m_labels.find(m_order.back());
    if (found != m_labels.end()) {
        m_totalBytes -= memoryUse(*found->second);
        m_labels.erase(found);
    }
    m_order.pop_back();
}

LabelPool::Label* LabelPool::find(const std::string& fontName, int size, int colour, const std::string& text,
    int style) const
{
    // The key only refers to the caller's strings, which is enough for this one search. The label
    // found stays owned by the pool, and a later store may evict it.
    const TextRef key{hash(fontName, size, colour, text, style), fontName, size, colour, text, style};
    const auto found = m_labels.find(key);
    return found == m_labels.end() ? nullptr : found->second.get();
}

void LabelPool::clear()
{
    m_labels.clear();
    m_order.clear();
    m_totalBytes = 0;
}

} // namespace game
