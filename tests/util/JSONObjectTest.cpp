/*
 * Checks JSONObject as a tolerant reader: failed parses, missing members and wrong types give
 * defaults instead of errors. The later tests turn to ownership. An object parsed from text owns
 * its tree, while lookups and copies are views into it, so a view is usable only as long as the
 * tree lives. Moving hands the tree over.
 */
#include "util/JSONObject.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

using util::JSONObject;

namespace
{

// ElementsByIndex counts eleven members and expects Count to come first, so adding or reordering
// members here means changing that test.
const char* const kDocument = R"({
    "Count": 3.7,
    "name": "level one",
    "enabled": true,
    "hidden": false,
    "flag": 1,
    "nothing": null,
    "numbers": [1, 2.5, "three", true, false],
    "items": [{"id": 1}, {"id": 2}, {"id": 3}],
    "inner": {"depth": 2, "deeper": {"depth": 3}},
    "huge": 1e300,
    "big": -1e20
})";

JSONObject parse(const char* text) { return JSONObject(text); }

} // namespace

TEST(JSONObject, UnparseableTextGivesANullViewWithDefaults)
{
    // Covers a null pointer, text that is not JSON, and documents cut off before their closing
    // bracket.
    const char* const texts[] = {nullptr, "", "not json", "{", "{\"a\": }", "[1, 2"};
    for (const char* text : texts) {
        SCOPED_TRACE(text ? text : "(null)");
        JSONObject doc(text);
        EXPECT_TRUE(doc.isNull());
        EXPECT_EQ(doc.getArraySize(), 0);
        // The defaults differ from zero, so a getter that ignored its default would be noticed.
        EXPECT_EQ(doc.getInt("a", -4), -4);
        EXPECT_FLOAT_EQ(doc.getFloat("a", 2.5f), 2.5f);
        EXPECT_TRUE(doc.getBool("a", true));
        EXPECT_FALSE(doc.getBool("a", false));
        EXPECT_EQ(doc.getString("a"), nullptr);
        EXPECT_TRUE(doc.getObject("a").isNull());
        EXPECT_TRUE(doc.getObjectAt(0).isNull());
        EXPECT_EQ(doc.getStringAt(0), nullptr);
        // The getters by index take no default; they fall back to null, 0 or false.
        EXPECT_EQ(doc.getIntAt(0), 0);
        EXPECT_EQ(doc.getFloatAt(0), 0.0f);
        EXPECT_FALSE(doc.getBoolAt(0));
    }
    EXPECT_TRUE(JSONObject::nullObject.isNull());
    // A lookup on a null view gives another null view, so chained lookups need no check in
    // between.
    EXPECT_TRUE(JSONObject::nullObject.getObject("x").isNull());
    EXPECT_TRUE(JSONObject().isNull());
}

TEST(JSONObject, MemberNamesIgnoreCaseAndNumbersTruncate)
{
    JSONObject doc(kDocument);
    ASSERT_FALSE(doc.isNull());
    const char* const keys[] = {"Count", "count", "COUNT", "cOuNt"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        // 3.7 is cut to 3, not rounded to 4.
        EXPECT_EQ(doc.getInt(key, -1), 3);
        EXPECT_FLOAT_EQ(doc.getFloat(key, -1.0f), 3.7f);
    }
    EXPECT_STREQ(doc.getString("NAME"), "level one");
    // One letter more than an existing name: matching must cover the whole name, not a prefix.
    EXPECT_EQ(doc.getInt("Counts", -1), -1);
    EXPECT_EQ(doc.getInt(nullptr, -1), -1);
}

TEST(JSONObject, WrongTypesGiveTheDefault)
{
    JSONObject doc(kDocument);
    // States which getters may succeed for a key; those that may not must return the caller's
    // default.
    struct Case
    {
        const char* key;
        bool isNumber;
        bool isString;
        int boolValue; // -1: not a boolean
    };
    // No conversion takes place between types: the number 1 in flag is not a boolean, and null
    // counts as none of them.
    const Case cases[] = {
        {"Count", true, false, -1},   {"name", false, true, -1},  {"enabled", false, false, 1},
        {"hidden", false, false, 0},  {"flag", true, false, -1},  {"nothing", false, false, -1},
        {"numbers", false, false, -1}, {"inner", false, false, -1}, {"missing", false, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        if (!c.isNumber) {
            EXPECT_EQ(doc.getInt(c.key, -7), -7);
            EXPECT_FLOAT_EQ(doc.getFloat(c.key, -7.5f), -7.5f);
        }
        EXPECT_EQ(doc.getString(c.key) != nullptr, c.isString);
        // Asks with both defaults, since one alone could agree with a wrong answer by chance. A
        // value that is not a boolean must follow the default, while a real one must ignore it.
        if (c.boolValue < 0) {
            EXPECT_TRUE(doc.getBool(c.key, true));
            EXPECT_FALSE(doc.getBool(c.key, false));
        } else {
            EXPECT_EQ(doc.getBool(c.key, true), c.boolValue == 1);
            EXPECT_EQ(doc.getBool(c.key, false), c.boolValue == 1);
        }
    }
}

TEST(JSONObject, NumbersBeyondTheTargetRangeSaturate)
{
    JSONObject doc(kDocument);
    // -1e20 is far below the int range, and converting such a double directly is undefined in C++,
    // so the result must be clamped.
    EXPECT_EQ(doc.getInt("big", 0), INT_MIN);
    // 1e300 exceeds the largest float, about 3.4e38, and becomes infinity instead of stopping at
    // that limit.
    EXPECT_TRUE(std::isinf(doc.getFloat("huge", 0.0f)));
    EXPECT_GT(doc.getFloat("huge", 0.0f), 0.0f);
    EXPECT_EQ(doc.getInt("huge", 0), INT_MAX);
}

TEST(JSONObject, ElementsByIndex)
{
    JSONObject doc(kDocument);
    JSONObject items = doc.getObject("items");
    EXPECT_EQ(items.getArraySize(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(items.getObjectAt(i).getInt("ID", 0), i + 1);
    // Three elements have indices 0 to 2, so 3 is the first one past the end.
    EXPECT_TRUE(items.getObjectAt(3).isNull());
    EXPECT_TRUE(items.getObjectAt(-1).isNull());

    JSONObject numbers = doc.getObject("numbers");
    EXPECT_EQ(numbers.getIntAt(0), 1);
    EXPECT_EQ(numbers.getIntAt(1), 2);
    EXPECT_FLOAT_EQ(numbers.getFloatAt(1), 2.5f);
    // The element exists but is a string, which gives the same 0 as the index 99 below.
    EXPECT_EQ(numbers.getIntAt(2), 0);
    EXPECT_STREQ(numbers.getStringAt(2), "three");
    EXPECT_EQ(numbers.getStringAt(0), nullptr);
    EXPECT_TRUE(numbers.getBoolAt(3));
    EXPECT_FALSE(numbers.getBoolAt(4));
    EXPECT_FALSE(numbers.getBoolAt(0));
    EXPECT_EQ(numbers.getIntAt(99), 0);

    // An object's members count as its children, in document order.
    EXPECT_EQ(doc.getArraySize(), 11);
    EXPECT_FLOAT_EQ(doc.getFloatAt(0), 3.7f);
    // A plain number has no children, so its size is 0 and not 1.
    EXPECT_EQ(doc.getObject("Count").getArraySize(), 0);
}

TEST(JSONObject, CopiesAreViewsThatLeaveTheTreeAlone)
{
    JSONObject doc(kDocument);
    {
        // Both ways of copying are tried, construction and assignment. If either copy took
        // ownership, leaving this block would free the tree under doc.
        JSONObject copy(doc);
        JSONObject assigned;
        assigned = doc;
        EXPECT_STREQ(copy.getString("name"), "level one");
        EXPECT_STREQ(assigned.getString("name"), "level one");
    }
    // The copies are gone; the owner's tree must still be intact.
    EXPECT_STREQ(doc.getString("name"), "level one");
    EXPECT_EQ(doc.getObject("inner").getObject("deeper").getInt("depth", 0), 3);
}

TEST(JSONObject, OwnershipMovesWithTheDocument)
{
    // Returned by value: the tree must move with it, not stay with a dying local.
    JSONObject doc = parse(kDocument);
    EXPECT_STREQ(doc.getString("name"), "level one");

    JSONObject other;
    other = std::move(doc);
    // The source must be left as a null view; if it kept its pointer, both objects would free the
    // same tree.
    EXPECT_TRUE(doc.isNull());
    EXPECT_EQ(other.getInt("count", 0), 3);

    // Replacing an owned document frees the old one and owns the new one.
    other = parse("{\"x\": 5}");
    EXPECT_EQ(other.getInt("x", 0), 5);
}

TEST(JSONObject, AssigningAPartOfItsOwnTreeKeepsThatPart)
{
    JSONObject doc(kDocument);
    // deeper lies inside inner, the part about to be kept, so it must remain usable after the
    // assignment.
    JSONObject deeper = doc.getObject("inner").getObject("deeper");
    // The right side points into the tree that doc owns. Freeing the old tree before detaching
    // inner would destroy the very part being assigned.
    doc = doc.getObject("inner");
    EXPECT_EQ(doc.getInt("depth", 0), 2);
    EXPECT_EQ(deeper.getInt("depth", 0), 3);
    // name was a neighbour of inner, not a part of it, so it can no longer be reached.
    EXPECT_TRUE(doc.getObject("name").isNull());

    // Assigning a view of its own root keeps the tree.
    doc = JSONObject(doc);
    EXPECT_EQ(doc.getInt("depth", 0), 2);
}
