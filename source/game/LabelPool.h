#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace gr
{
class Image;
}

namespace game
{

// The process-wide cache of rendered labels: each distinct text of a system
// font (font name, size, colour, style) drawn once into an image and kept
// within a byte budget, oldest stored first out. Looking a label up does not
// make it newer. Used on the frame thread only; not synchronised.
class LabelPool
{
public:
    // Bytes of label images the pool holds before it evicts (5 MiB).
    static constexpr int BUDGET = 5242880;

    // The key of a label: the 32-bit hash orders the map; the values it was
    // made from are kept so that two labels with the same hash stay apart.
    struct Text
    {
        uint32_t hash = 0;
        std::string fontName;
        int size = 0;
        int colour = 0;
        std::string text;
        int style = 0;

        Text() {}
        Text(const std::string& fontName, int size, int colour, const std::string& text, int style);
        bool operator==(const Text& other) const;
    };

    // The same values by reference, for look-ups that copy nothing.
    struct TextRef
    {
        uint32_t hash;
        const std::string& fontName;
        int size;
        int colour;
        const std::string& text;
        int style;
    };

    // Orders keys by hash, then by the values, so that colliding keys differ.
    struct KeyOrder
    {
        typedef void is_transparent;
        bool operator()(const Text& a, const Text& b) const { return less(a, b); }
        bool operator()(const Text& a, const TextRef& b) const { return less(a, b); }
        bool operator()(const TextRef& a, const Text& b) const { return less(a, b); }
        template <class A, class B> static bool less(const A& a, const B& b);
    };

    // One rendered text. The font sets the offsets, which are subtracted from
    // the drawing position.
    class Label : public lang::Object
    {
    public:
        explicit Label(gr::Image* image);
        ~Label() override;

        lang::Ptr<gr::Image> image;
        int width;
        int height;
        int offsetX = 0;
        int offsetY = 0;
    };

    // The one pool.
    static LabelPool& instance();

    // h = 5381, h = h * 33 + c over the font name's bytes, e = h * 33,
    // e = (e + c) * 33 over the text's, then ((e + size) * 33 + colour) * 33 +
    // style, all modulo 2^32; both strings end at their first zero byte.
    static uint32_t hash(const std::string& fontName, int size, int colour, const std::string& text, int style);

    // Stores the label under the key of the five values, evicting the oldest
    // labels while the new total would pass the budget; a label larger than
    // the budget is stored alone. A label already stored under the same key is
    // replaced. Returns the new total of bytes.
    int addLabel(const std::string& fontName, int size, int colour, const std::string& text, int style,
        const lang::Ptr<Label>& label);
    // Null when no label is stored under the key.
    Label* find(const std::string& fontName, int size, int colour, const std::string& text, int style) const;

    // Releases every label.
    void clear();

    int totalBytes() const { return m_totalBytes; }
    int size() const { return int(m_labels.size()); }
    // The keys, newest first.
    const std::deque<Text>& order() const { return m_order; }

    // The bytes a label's image takes.
    static int memoryUse(const Label& label);

private:
    int m_totalBytes = 0;
    std::map<Text, lang::Ptr<Label>, KeyOrder> m_labels;
    std::deque<Text> m_order;

    LabelPool() {}
    ~LabelPool();
    LabelPool(const LabelPool&) = delete;
    LabelPool& operator=(const LabelPool&) = delete;

    void evictOldest();
};

} // namespace game
