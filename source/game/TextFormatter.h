#pragma once

#include "lang/Object.h"

#include <map>
#include <string>

namespace game
{

class TextGroup;

// Replaces placeholder keys inside a text by fixed values, or by the
// translation of a value in a text group.
class TextFormatter : public lang::Object
{
public:
    TextFormatter();
    ~TextFormatter() override;

    // Sets the pair of key, replacing an earlier one. With translate set the
    // value is a text id looked up in the group given to format.
    void addPair(const std::string& key, const std::string& value, bool translate);
    // Removes the pair of key, if there is one.
    void removePair(const std::string& key);

    // The text with every occurrence of every key replaced, keys taken in
    // byte-wise order; a replacement is never searched again for the same
    // key. group may be null: translated values are then used as they are.
    std::string format(const std::string& text, const TextGroup* group) const;

private:
    struct Value
    {
        std::string value;
        bool translate;
    };
    std::map<std::string, Value> m_pairs;
};

} // namespace game
