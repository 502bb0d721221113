/*
 * Keeps texts in an ordered map that lookups themselves extend, so getIDs and size also cover ids
 * that were only asked for.
 */
#include "game/TextGroup.h"
#include "game/TextFormatter.h"

namespace game
{

TextGroup::TextGroup() {}

TextGroup::~TextGroup() {}

const std::string& TextGroup::get(const std::string& id) const
{
    auto it = m_texts.find(id);
    if (it == m_texts.end())
        it = m_texts.emplace(id, id).first;
    return it->second;
}

std::string TextGroup::getFormatted(const std::string& id, const TextFormatter& formatter) const
{
    // Formatting may add further ids to this group; insertions into a std::map leave the reference
    // from get valid.
    return formatter.format(get(id), this);
}

void TextGroup::getIDs(std::vector<std::string>& out) const
{
    out.resize(m_texts.size());
    size_t i = 0;
    for (const auto& entry : m_texts)
        out[i++] = entry.first;
}

void TextGroup::set(const std::string& id, const std::string& text) { m_texts[id] = text; }

} // namespace game
