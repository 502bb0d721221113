/*
 * Applies the stored pairs to a copy of the text one key after another, so a later key also
 * matches inside what an earlier one put in: with A to B and B to C, A comes out as C.
 */
#include "game/TextFormatter.h"
#include "game/TextGroup.h"

namespace game
{

TextFormatter::TextFormatter() {}

TextFormatter::~TextFormatter() {}

void TextFormatter::addPair(const std::string& key, const std::string& value, bool translate)
{
    m_pairs[key] = Value{value, translate};
}

void TextFormatter::removePair(const std::string& key) { m_pairs.erase(key); }

std::string TextFormatter::format(const std::string& text, const TextGroup* group) const
{
    std::string out = text;
    for (const auto& pair : m_pairs) {
        const std::string& key = pair.first;
        // An empty key is found at every position, so the loop below would never end.
        if (key.empty())
            continue;
        size_t at = out.find(key);
        if (at == std::string::npos)
            continue;
        // Looked up only once the key occurs: a translation adds a missing id
        // to the group.
        const Value& v = pair.second;
        const std::string& replacement = v.translate && group ? group->get(v.value) : v.value;
        while (at != std::string::npos) {
            out.replace(at, key.size(), replacement);
            at = out.find(key, at + replacement.size());
        }
    }
    return out;
}

} // namespace game
