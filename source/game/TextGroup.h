#pragma once

#include "lang/Object.h"

#include <map>
#include <string>
#include <vector>

namespace game
{

class TextFormatter;

// The texts of one locale, keyed by text id (byte-wise order). Looking up an
// id the group lacks adds it with the id itself as its text, so a missing
// translation shows its id rather than nothing.
class TextGroup : public lang::Object
{
public:
    TextGroup();
    ~TextGroup() override;

    // The text of id; an unknown id is added first. The reference stays valid
    // while the group lives.
    const std::string& get(const std::string& id) const;
    // The text of id (added as in get) passed through the formatter, with this
    // group translating the formatter's translated values.
    std::string getFormatted(const std::string& id, const TextFormatter& formatter) const;
    // Resizes out to the number of ids and fills it in id order.
    void getIDs(std::vector<std::string>& out) const;

    // Sets the text of id, replacing an earlier one.
    void set(const std::string& id, const std::string& text);
    int size() const { return int(m_texts.size()); }

private:
    // get adds missing ids, also through a const group.
    mutable std::map<std::string, std::string> m_texts;
};

} // namespace game
