/*
 * Checks how a set of text groups reads its locale list and loads, replaces and releases the group
 * of each locale. A test writes bytes into its bundle, makes a set with the file's name and calls
 * loadLocaleCodes() before it asks for a group. Later loads read the file again by that name, so a
 * test can change the file between two loads. Cases that both layouts can express run once for
 * each layout through a parameter, and the rest use the container alone.
 */
#include "GameTestSupport.h"
#include "TextFixtures.h"

#include "game/TextGroupSet.h"
#include "io/IOException.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace gametest;

namespace
{

// Position ties the fixtures together: TEXTS[i] belongs to CODES[i], and TEXTS[i][j] is the text
// of IDS[j].
const Strings CODES = {"en_EN", "fi_FI", "de_DE"};
const Strings IDS = {"menu.start", "menu.quit"};
const std::vector<Strings> TEXTS = {
    {"Start", "Quit"}, {"Aloita", "Lopeta"}, {"Starten", "Beenden"}};

// The ids come back sorted, not in file order, so expected lists must be written sorted too.
Strings idsOf(const game::TextGroup* group)
{
    Strings ids;
    group->getIDs(ids);
    return ids;
}

// Both layouts must behave alike wherever both can say the same thing.
struct Layout
{
    // Becomes the suffix of the test names and also selects the expected message in the truncation
    // test.
    const char* name;
    std::function<Bytes(const Strings&, const Strings&,
                        const std::vector<Strings>&)>
        make;
};

// GoogleTest finds this by argument-dependent lookup and prints the layout's name with a failure,
// where it would otherwise dump the raw bytes of the struct.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class TextGroupSetLayouts : public ::testing::TestWithParam<Layout>
{
protected:
    // A member, so that it outlives the sets in the test bodies, which read their file again on
    // each load.
    Bundle bundle;

    lang::Ptr<game::TextGroupSet> open(const Bytes& bytes, const std::string& name = "texts.bin")
    {
        bundle.write(name, bytes);
        lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet(name);
        set->loadLocaleCodes();
        return set;
    }
};

TEST_P(TextGroupSetLayouts, LoadsEachLocaleFromItsOwnTexts)
{
    lang::Ptr<game::TextGroupSet> set = open(GetParam().make(CODES, IDS, TEXTS));
    EXPECT_EQ(set->getLocales(), CODES);
    for (size_t i = 0; i < CODES.size(); ++i) {
        // The set keeps the group and the test only borrows it; the next check expects
        // getTextGroup() to return the same object.
        game::TextGroup* group = set->loadTextGroup(CODES[i]);
        ASSERT_TRUE(group) << CODES[i];
        EXPECT_EQ(group, set->getTextGroup(CODES[i]));
        EXPECT_EQ(group->get("menu.start"), TEXTS[i][0]);
        EXPECT_EQ(group->get("menu.quit"), TEXTS[i][1]);
        EXPECT_EQ(idsOf(group), (Strings{"menu.quit", "menu.start"}));
    }
}

TEST_P(TextGroupSetLayouts, AllLoadsEveryLocaleAndReleasesThemAll)
{
    lang::Ptr<game::TextGroupSet> set = open(GetParam().make({"en_EN", "fi_FI"}, IDS, {TEXTS[0], TEXTS[1]}));
    // For "ALL" the result is the group of the first listed locale, here en_EN, while the others
    // are reached through getTextGroup().
    game::TextGroup* first = set->loadTextGroup("ALL");
    ASSERT_TRUE(first);
    EXPECT_EQ(first, set->getTextGroup("en_EN"));
    EXPECT_EQ(set->getTextGroup("fi_FI")->get("menu.quit"), "Lopeta");

    // Releasing drops the groups but not the codes, so the message below says "not loaded" and not
    // "not present in data file".
    set->releaseTextGroup("ALL");
    for (const char* code : {"en_EN", "fi_FI"})
        EXPECT_EQ(messageOf([&] { set->getTextGroup(code); }),
                  std::string("Trying to get TextGroup for language which is not loaded. Language: \"") + code + "\"");
    set->releaseTextGroup("fi_FI"); // listed but not loaded: nothing happens
}

TEST_P(TextGroupSetLayouts, UnlistedLocalesAreRefusedByName)
{
    lang::Ptr<game::TextGroupSet> set = open(GetParam().make(CODES, IDS, TEXTS));
    // Differs from the listed "en_EN" only in case, so codes must match exactly.
    EXPECT_EQ(messageOf([&] { set->loadTextGroup("en_en"); }),
              "Trying to load TextGroup for language not present in data file. Language: \"en_en\"");
    EXPECT_EQ(messageOf([&] { set->releaseTextGroup("sv_SE"); }),
              "Trying to release TextGroup for language not present in data file. Language: \"sv_SE\"");
    EXPECT_EQ(messageOf([&] { set->getTextGroup("sv_SE"); }),
              "Trying to get TextGroup for language not present in data file. Language: \"sv_SE\"");
}

TEST_P(TextGroupSetLayouts, ReloadReplacesTheGroupAndDropsAddedIds)
{
    lang::Ptr<game::TextGroupSet> set = open(GetParam().make(CODES, IDS, TEXTS));
    // Holding the old group in a Ptr keeps it alive over the reload. Otherwise the new group could
    // be given the same address, and the comparison below would fail by chance.
    lang::Ptr<game::TextGroup> before = set->loadTextGroup("fi_FI");
    // Gives the old group a third id; the reloaded one must be back to the two in the file.
    before->get("added.by.lookup");
    game::TextGroup* after = set->loadTextGroup("fi_FI");
    EXPECT_NE(after, before.get());
    EXPECT_EQ(idsOf(after).size(), 2u);
}

TEST_P(TextGroupSetLayouts, NoLocalesLoadsNothingForAll)
{
    // With no codes there is no first group to return, so "ALL" yields null and not an error.
    lang::Ptr<game::TextGroupSet> set = open(GetParam().make({}, IDS, {}));
    EXPECT_TRUE(set->getLocales().empty());
    EXPECT_EQ(set->loadTextGroup("ALL"), nullptr);
}

TEST_P(TextGroupSetLayouts, TruncatedTextsNameTheFileAndKeepTheLoadedGroup)
{
    Bytes good = GetParam().make(CODES, IDS, TEXTS);
    lang::Ptr<game::TextGroupSet> set = open(good, "cut.bin");
    game::TextGroup* loaded = set->loadTextGroup("de_DE");
    ASSERT_TRUE(loaded);
    // The last text is "Beenden", seven bytes long, so the file now ends after "Been" while the
    // stored length still says seven.
    good.bytes.resize(good.bytes.size() - 3); // inside the last text of de_DE
    bundle.write("cut.bin", good);
    const std::string message = messageOf([&] { set->loadTextGroup("de_DE"); });
    // The container's declared size is larger than the file now; the older layout ends inside a text.
    const bool container = std::string(GetParam().name) == "container";
    EXPECT_EQ(message, container ? "Malformed ZQ4T file: cut.bin" : "Unexpected end of file in cut.bin.");
    // The failed load must leave the earlier group in place, as the same object.
    EXPECT_EQ(set->getTextGroup("de_DE"), loaded);
}

// The last argument names the instances; GoogleTest accepts only letters, digits and underscores
// there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(Both, TextGroupSetLayouts,
                         ::testing::Values(Layout{"container", textContainer}, Layout{"headerless", headerless}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// For cases that depend on chunks, which the headerless layout does not have.
class TextGroupSetContainer : public ::testing::Test
{
protected:
    Bundle bundle;

    lang::Ptr<game::TextGroupSet> open(const Bytes& bytes)
    {
        bundle.write("texts.bin", bytes);
        lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet("texts.bin");
        set->loadLocaleCodes();
        return set;
    }
};

TEST_F(TextGroupSetContainer, MissingTextsOfALocaleGiveNullWithoutError)
{
    // Three codes but only two text lists: de_DE is listed, yet the file ends before its texts.
    // The load gives null, and getTextGroup() then treats the locale as not loaded.
    lang::Ptr<game::TextGroupSet> set = open(textContainer(CODES, IDS, {TEXTS[0], TEXTS[1]}));
    ASSERT_TRUE(set->loadTextGroup("fi_FI"));
    EXPECT_EQ(set->loadTextGroup("de_DE"), nullptr);
    EXPECT_EQ(messageOf([&] { set->getTextGroup("de_DE"); }),
              "Trying to get TextGroup for language which is not loaded. Language: \"de_DE\"");
}

TEST_F(TextGroupSetContainer, SubChunksRunToTheEndOfTheFile)
{
    // The "TEXT" chunk claims only its version; every sub-chunk follows it as
    // if it were a chunk of the container, behind an unknown chunk too.
    Bytes file;
    // The length of "TEXT" covers just the two version bytes. The body of "JUNK" is six 0xFF
    // bytes, which would read as negative numbers if it were parsed instead of skipped by its
    // length.
    file.chunk("TEXT", Bytes().i16(1))
        .chunk("JUNK", Bytes().i32(-1).i16(-1))
        .raw(stringList("LDAT", {"en_EN", "fi_FI"}))
        .raw(stringList("LIDS", IDS))
        .raw(textsChunk(TEXTS[0]))
        .raw(textsChunk(TEXTS[1]));
    lang::Ptr<game::TextGroupSet> set = open(Bytes::container(file));
    EXPECT_EQ(set->getLocales(), (Strings{"en_EN", "fi_FI"}));
    ASSERT_TRUE(set->loadTextGroup("fi_FI"));
    EXPECT_EQ(set->getTextGroup("fi_FI")->get("menu.start"), "Aloita");
}

TEST_F(TextGroupSetContainer, OtherVersionsAndTagsArePassedOver)
{
    Bytes v2;
    v2.raw(stringList("LDAT", {"xx_XX"})).raw(stringList("LIDS", {"bogus"})).raw(textsChunk({"bogus"}));
    Bytes v1;
    v1.raw(stringList("LDAT", {"en_EN"})).raw(stringList("LIDS", IDS)).raw(textsChunk(TEXTS[0]));
    Bytes file;
    // The version 2 chunk stands before the version 1 chunk, so a reader that took the first
    // "TEXT" it met would report xx_XX.
    file.chunk("SPRT", Bytes().i32(7).i32(7).u8(1)).raw(textChunk(v2, 2)).raw(textChunk(v1, 1));
    lang::Ptr<game::TextGroupSet> set = open(Bytes::container(file));
    EXPECT_EQ(set->getLocales(), (Strings{"en_EN"}));
    EXPECT_EQ(idsOf(set->loadTextGroup("en_EN")), (Strings{"menu.quit", "menu.start"}));
}

TEST_F(TextGroupSetContainer, LaterListsReplaceEarlierOnes)
{
    // Three ids mean three texts in each list, even though two ids are equal. For fi_FI, "a" is
    // first set to "eka" and then to "toka", which leaves two distinct ids.
    Bytes sub;
    sub.raw(stringList("LDAT", {"old"}))
        .raw(stringList("LIDS", {"gone"}))
        .raw(stringList("LDAT", {"en_EN", "fi_FI"}))
        .raw(stringList("LIDS", {"a", "a", "b"}))
        .raw(textsChunk({"first", "second", "bee"}))
        .raw(textsChunk({"eka", "toka", "bii"}));
    lang::Ptr<game::TextGroupSet> set = open(Bytes::container(textChunk(sub)));
    EXPECT_EQ(set->getLocales(), (Strings{"en_EN", "fi_FI"}));
    game::TextGroup* fi = set->loadTextGroup("fi_FI");
    ASSERT_TRUE(fi);
    // A repeated id keeps the last text read.
    EXPECT_EQ(fi->get("a"), "toka");
    EXPECT_EQ(idsOf(fi), (Strings{"a", "b"}));
}

TEST_F(TextGroupSetContainer, TextsBeforeIdsAreRefused)
{
    Bytes sub;
    // The codes come first, so open() succeeds and the wrong order shows only when the texts are
    // loaded.
    sub.raw(stringList("LDAT", {"en_EN"})).raw(textsChunk({"x"})).raw(stringList("LIDS", {"x"}));
    lang::Ptr<game::TextGroupSet> set = open(Bytes::container(textChunk(sub)));
    EXPECT_EQ(messageOf([&] { set->loadTextGroup("en_EN"); }),
              "Missing LIDS chunk before TXGP chunk in file texts.bin");
}

TEST_F(TextGroupSetContainer, DeclaredSizeIsCheckedAsASignedNumber)
{
    const Bytes chunks =
        textChunk(Bytes().raw(stringList("LDAT", {"en_EN"})).raw(stringList("LIDS", IDS)).raw(textsChunk(TEXTS[0])));
    // As signed 32-bit numbers the last two are -2147483648 and -1. None of the four sizes is
    // larger than the data present, so all must load; one byte more than the data is refused
    // below.
    for (int64_t size : {int64_t(0), int64_t(chunks.size()), int64_t(0x80000000), int64_t(0xFFFFFFFF)}) {
        lang::Ptr<game::TextGroupSet> set = open(containerWithSize(chunks, size));
        EXPECT_TRUE(set->loadTextGroup("en_EN")) << size;
    }
    bundle.write("texts.bin", containerWithSize(chunks, chunks.size() + 1));
    // Made directly, because open() calls loadLocaleCodes() itself and the exception would leave
    // it before messageOf() is reached.
    game::TextGroupSet set("texts.bin");
    EXPECT_EQ(messageOf([&] { set.loadLocaleCodes(); }), "Malformed ZQ4T file: texts.bin");
}

TEST_F(TextGroupSetContainer, AContainerWithoutTextHasNoLocales)
{
    lang::Ptr<game::TextGroupSet> set = open(Bytes::container(Bytes().chunk("FONT", Bytes().i32(0))));
    EXPECT_TRUE(set->getLocales().empty());
}

TEST_F(TextGroupSetContainer, ALocaleNamedAllDoesNotLoadForever)
{
    // "ALL" is both the request for every locale and a listed code here. Going through the list
    // must load that entry as an ordinary locale; treating it as the request again would recurse
    // without end.
    lang::Ptr<game::TextGroupSet> set = open(textContainer({"en_EN", "ALL"}, IDS, {TEXTS[0], TEXTS[1]}));
    game::TextGroup* first = set->loadTextGroup("ALL");
    ASSERT_EQ(first, set->getTextGroup("en_EN"));
    EXPECT_EQ(set->getTextGroup("ALL")->get("menu.start"), "Aloita");
}

TEST(TextGroupSetFile, MissingAndEmptyFilesThrowIOException)
{
    Bundle bundle;
    // Construction must not fail for an absent file; the error belongs to loadLocaleCodes().
    game::TextGroupSet missing("nowhere.bin");
    EXPECT_THROW(missing.loadLocaleCodes(), io::IOException);
    bundle.write("empty.bin", Bytes());
    game::TextGroupSet empty("empty.bin");
    const std::string message = messageOf([&] { empty.loadLocaleCodes(); });
    EXPECT_NE(message.find("empty.bin"), std::string::npos) << message;
    // The second call must fail like the first, so a failed read does not leave the set looking
    // loaded.
    EXPECT_THROW(empty.loadLocaleCodes(), io::IOException);
}

} // namespace
