/*
 * Checks how a formatter replaces keys in a text and how a text group answers lookups, alone and
 * together. Pairs go into a formatter, and format() runs them over a text with an optional group.
 * A pair marked for translation has its value looked up in that group, and a lookup that misses
 * writes the id into the group. Because of that side effect, the tests build their groups anew
 * with makeGroup() instead of sharing one.
 */
#include "game/TextFormatter.h"
#include "game/TextGroup.h"
#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Pair
{
    std::string key;
    std::string value;
    // When true, the value is an id to look up in the group given to format(); without a group the
    // value itself is inserted.
    bool translate;
};

struct Case
{
    const char* name;
    std::vector<Pair> pairs;
    std::string text;
    // False passes a null group to format(), which must then still replace keys.
    bool withGroup;
    std::string expected;
};

// The group used by the cases that translate: "hello" and "bye" have texts.
lang::Ptr<game::TextGroup> makeGroup()
{
    lang::Ptr<game::TextGroup> group = new game::TextGroup();
    group->set("hello", "Hei");
    group->set("bye", "Hei hei");
    return group;
}

TEST(TextFormatterTest, FormatsTheTableOfCases)
{
    const std::vector<Case> cases = {
        {"no pairs", {}, "plain %1 text", false, "plain %1 text"},
        {"key only as a whole", {{"%1", "X", false}}, "1 and 11 then %1.", false, "1 and 11 then X."},
        {"every occurrence", {{"%1", "ab", false}}, "%1%1-%1", false, "ab" "ab" "-ab"},
        {"value holding its key is not searched again", {{"%1", "<%1>", false}}, "a%1b%1", false,
         "a<%1>b<%1>"},
        {"value doubling its key", {{"x", "xx", false}}, "x.x", false, "xx.xx"},
        {"empty key replaces nothing", {{"", "boom", false}}, "text", false, "text"},
        {"key absent", {{"%2", "X", false}}, "only %1", false, "only %1"},
        {"replacement shorter than key", {{"{name}", "", false}}, "<{name}{name}>", false, "<>"},
        {"key at both ends", {{"$", "S", false}}, "$mid$", false, "SmidS"},
        {"translated through the group", {{"%w", "hello", true}}, "Say %w!", true, "Say Hei!"},
        {"translate without a group uses the value", {{"%w", "hello", true}}, "Say %w!", false,
         "Say hello!"},
        {"untranslated value is not looked up", {{"%w", "hello", false}}, "Say %w!", true, "Say hello!"},
        {"translation of an unknown id is the id", {{"%w", "nope", true}}, "[%w]", true, "[nope]"},
        // Keys go in byte-wise order, each over the text as the earlier keys left it.
        {"earlier key's replacement seen by a later key", {{"%a", "%b", false}, {"%b", "B", false}}, "%a %b",
         false, "B B"},
        {"later key's replacement not seen by an earlier key", {{"%a", "A", false}, {"%b", "%a", false}},
         "%b %a", false, "%a A"},
        {"overlapping keys, shorter first in order", {{"%1", "one", false}, {"%10", "ten", false}}, "%10", false,
         "one0"},
        {"multi-byte text kept", {{"%n", "Åsa", false}}, "Hej %n – ✓", false, "Hej Åsa – ✓"},
    };
    for (const Case& c : cases) {
        game::TextFormatter formatter;
        for (const Pair& p : c.pairs)
            formatter.addPair(p.key, p.value, p.translate);
        // A new group for each case, since a lookup such as "nope" adds an entry that would
        // otherwise remain for the cases after it.
        lang::Ptr<game::TextGroup> group = makeGroup();
        EXPECT_EQ(formatter.format(c.text, c.withGroup ? group.get() : nullptr), c.expected) << c.name;
    }
}

TEST(TextFormatterTest, AddReplacesAndRemoveDropsAPair)
{
    game::TextFormatter formatter;
    formatter.addPair("%1", "first", false);
    formatter.addPair("%1", "second", false);
    EXPECT_EQ(formatter.format("%1", nullptr), "second");
    formatter.removePair("%1");
    // Removing a key that was never added must do nothing.
    formatter.removePair("never added");
    EXPECT_EQ(formatter.format("%1", nullptr), "%1");
}

TEST(TextFormatterTest, TranslationAddsOnlyIdsThatWereNeeded)
{
    game::TextFormatter formatter;
    formatter.addPair("%a", "missing-a", true);
    formatter.addPair("%b", "missing-b", true);
    lang::Ptr<game::TextGroup> group = makeGroup();
    // Only "%a" occurs in the text, so the value of "%b" must not be looked up; an eager lookup
    // would leave "missing-b" in the group as well.
    EXPECT_EQ(formatter.format("%a", group), "missing-a");
    std::vector<std::string> ids;
    group->getIDs(ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"bye", "hello", "missing-a"}));
}

TEST(TextGroupTest, MissingIdIsAddedWithItselfAsText)
{
    lang::Ptr<game::TextGroup> group = makeGroup();
    // Lookups go through a const reference to show that get() adds a missing id even on a const
    // group.
    const game::TextGroup& constGroup = *group;
    EXPECT_EQ(constGroup.get("hello"), "Hei");
    EXPECT_EQ(constGroup.get("menu.start"), "menu.start");
    // Filled beforehand to show that getIDs() replaces the vector's contents and does not append
    // to them.
    std::vector<std::string> ids = {"stale", "entries", "are", "dropped", "here"};
    constGroup.getIDs(ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"bye", "hello", "menu.start"}));
    // The added text is a text like any other: setting it replaces the id.
    group->set("menu.start", "Aloita");
    EXPECT_EQ(constGroup.get("menu.start"), "Aloita");
}

TEST(TextGroupTest, FormattedTextTranslatesThroughItsOwnGroup)
{
    lang::Ptr<game::TextGroup> group = makeGroup();
    // "%x" has no pair in the formatter, so it must come through unchanged.
    group->set("greet", "%w, %n! (%x)");
    game::TextFormatter formatter;
    formatter.addPair("%w", "hello", true);
    formatter.addPair("%n", "Ilona", false);
    EXPECT_EQ(group->getFormatted("greet", formatter), "Hei, Ilona! (%x)");
    // A missing id formats its own name and stays in the group.
    EXPECT_EQ(group->getFormatted("%w?", formatter), "Hei?");
    std::vector<std::string> ids;
    group->getIDs(ids);
    // The ids come back in byte order, and '%' sorts before the letters, so the added id is first.
    EXPECT_EQ(ids.front(), "%w?");
}

} // namespace
