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

const std::vector<std::string> CODES = {"en_EN", "fi_FI", "de_DE"};
const std::vector<std::string> IDS = {"menu.start", "menu.quit"};
const std::vector<std::vector<std::string>> TEXTS = {
    {"Start", "Quit"}, {"Aloita", "Lopeta"}, {"Starten", "Beenden"}};

std::string messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const lang::Exception& e) {
        return e.getMessage().format();
    }
    return "(nothing thrown)";
}

std::vector<std::string> idsOf(const game::TextGroup* group)
{
    std::vector<std::string> ids;
    group->getIDs(ids);
    return ids;
}

// Both layouts must behave alike wherever both can say the same thing.
struct Layout
{
    const char* name;
    std::function<Bytes(const std::vector<std::string>&, const std::vector<std::string>&,
                        const std::vector<std::vector<std::string>>&)>
        make;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class TextGroupSetLayouts : public ::testing::TestWithParam<Layout>
{
protected:
    Bundle bundle;

    lang::Ptr<game::TextGroupSet> open(const Bytes& bytes, const std::string& name = "loc/texts.bin")
    {
        lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet(bundle.write(name, bytes));
        set->loadLocaleCodes();
        return set;
    }
};

TEST_P(TextGroupSetLayouts, LoadsEachLocaleFromItsOwnTexts)
{
    lang::Ptr<game::TextGroupSet> set = open(GetParam().make(CODES, IDS, TEXTS));
    EXPECT_EQ(set->getLocales(), CODES);
    for (size_t i = 0; i < CODES.size(); ++i) {
        game::TextGroup* group = set->loadTextGroup(CODES[i]);
        ASSERT_TRUE(group) << CODES[i];
        EXPECT_EQ(group, set->getTextGroup(CODES[i]));
        EXPECT_EQ(group->get("menu.start"), TEXTS[i][0]);
        EXPECT_EQ(group->get("menu.quit"), TEXTS[i][1]);
        EXPECT_EQ(idsOf(group), (std::vector<std::string>{"menu.quit", "menu.start"}));
    }
}

TEST_P(TextGroupSetLayouts, AllLoadsEveryLocaleAndReleasesThemAll)
{
    lang::Ptr<game::TextGroupSet> set = open(GetParam().make({"en_EN", "fi_FI"}, IDS, {TEXTS[0], TEXTS[1]}));
    game::TextGroup* first = set->loadTextGroup("ALL");
    ASSERT_TRUE(first);
    EXPECT_EQ(first, set->getTextGroup("en_EN"));
    EXPECT_EQ(set->getTextGroup("fi_FI")->get("menu.quit"), "Lopeta");

    set->releaseTextGroup("ALL");
    for (const char* code : {"en_EN", "fi_FI"})
        EXPECT_EQ(messageOf([&] { set->getTextGroup(code); }),
                  std::string("Trying to get TextGroup for language which is not loaded. Language: \"") + code + "\"");
    set->releaseTextGroup("fi_FI"); // listed but not loaded: nothing happens
}

TEST_P(TextGroupSetLayouts, UnlistedLocalesAreRefusedByName)
{
    lang::Ptr<game::TextGroupSet> set = open(GetParam().make(CODES, IDS, TEXTS));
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
    lang::Ptr<game::TextGroup> before = set->loadTextGroup("fi_FI");
    before->get("added.by.lookup");
    game::TextGroup* after = set->loadTextGroup("fi_FI");
    EXPECT_NE(after, before.get());
    EXPECT_EQ(idsOf(after).size(), 2u);
}

TEST_P(TextGroupSetLayouts, NoLocalesLoadsNothingForAll)
{
    lang::Ptr<game::TextGroupSet> set = open(GetParam().make({}, IDS, {}));
    EXPECT_TRUE(set->getLocales().empty());
    EXPECT_EQ(set->loadTextGroup("ALL"), nullptr);
}

TEST_P(TextGroupSetLayouts, TruncatedTextsNameTheFileAndKeepTheLoadedGroup)
{
    Bytes good = GetParam().make(CODES, IDS, TEXTS);
    lang::Ptr<game::TextGroupSet> set = open(good, "loc/cut.bin");
    game::TextGroup* loaded = set->loadTextGroup("de_DE");
    ASSERT_TRUE(loaded);
    good.resize(good.size() - 3); // inside the last text of de_DE
    bundle.write("loc/cut.bin", good);
    const std::string message = messageOf([&] { set->loadTextGroup("de_DE"); });
    EXPECT_NE(message.find("Unexpected end of file in"), std::string::npos) << message;
    EXPECT_NE(message.find("loc/cut.bin"), std::string::npos) << message;
    EXPECT_EQ(set->getTextGroup("de_DE"), loaded);
}

INSTANTIATE_TEST_SUITE_P(Both, TextGroupSetLayouts,
                         ::testing::Values(Layout{"container", textContainer}, Layout{"headerless", headerless}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

class TextGroupSetContainer : public ::testing::Test
{
protected:
    Bundle bundle;

    lang::Ptr<game::TextGroupSet> open(const Bytes& bytes)
    {
        lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet(bundle.write("texts.bin", bytes));
        set->loadLocaleCodes();
        return set;
    }
};

TEST_F(TextGroupSetContainer, MissingTextsOfALocaleGiveNullWithoutError)
{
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
    Writer body;
    body.be16(1);
    Writer file;
    file.chunk("TEXT", body.bytes)
        .chunk("JUNK", Bytes(6, 0xEE))
        .raw(localeList("LDAT", {"en_EN", "fi_FI"}))
        .raw(localeList("LIDS", IDS))
        .raw(textsChunk(TEXTS[0]))
        .raw(textsChunk(TEXTS[1]));
    lang::Ptr<game::TextGroupSet> set = open(container(file.bytes));
    EXPECT_EQ(set->getLocales(), (std::vector<std::string>{"en_EN", "fi_FI"}));
    ASSERT_TRUE(set->loadTextGroup("fi_FI"));
    EXPECT_EQ(set->getTextGroup("fi_FI")->get("menu.start"), "Aloita");
}

TEST_F(TextGroupSetContainer, OtherVersionsAndTagsArePassedOver)
{
    Writer v2;
    v2.raw(localeList("LDAT", {"xx_XX"})).raw(localeList("LIDS", {"bogus"})).raw(textsChunk({"bogus"}));
    Writer v1;
    v1.raw(localeList("LDAT", {"en_EN"})).raw(localeList("LIDS", IDS)).raw(textsChunk(TEXTS[0]));
    Writer file;
    file.chunk("SPRT", Bytes(9, 1)).raw(textChunk(v2.bytes, 2)).raw(textChunk(v1.bytes, 1));
    lang::Ptr<game::TextGroupSet> set = open(container(file.bytes));
    EXPECT_EQ(set->getLocales(), (std::vector<std::string>{"en_EN"}));
    EXPECT_EQ(idsOf(set->loadTextGroup("en_EN")), (std::vector<std::string>{"menu.quit", "menu.start"}));
}

TEST_F(TextGroupSetContainer, LaterListsReplaceEarlierOnes)
{
    Writer sub;
    sub.raw(localeList("LDAT", {"old"}))
        .raw(localeList("LIDS", {"gone"}))
        .raw(localeList("LDAT", {"en_EN", "fi_FI"}))
        .raw(localeList("LIDS", {"a", "a", "b"}))
        .raw(textsChunk({"first", "second", "bee"}))
        .raw(textsChunk({"eka", "toka", "bii"}));
    lang::Ptr<game::TextGroupSet> set = open(container(textChunk(sub.bytes)));
    EXPECT_EQ(set->getLocales(), (std::vector<std::string>{"en_EN", "fi_FI"}));
    game::TextGroup* fi = set->loadTextGroup("fi_FI");
    ASSERT_TRUE(fi);
    // A repeated id keeps the last text read.
    EXPECT_EQ(fi->get("a"), "toka");
    EXPECT_EQ(idsOf(fi), (std::vector<std::string>{"a", "b"}));
}

TEST_F(TextGroupSetContainer, TextsBeforeIdsAreRefused)
{
    Writer sub;
    sub.raw(localeList("LDAT", {"en_EN"})).raw(textsChunk({"x"})).raw(localeList("LIDS", {"x"}));
    lang::Ptr<game::TextGroupSet> set = open(container(textChunk(sub.bytes)));
    EXPECT_EQ(messageOf([&] { set->loadTextGroup("en_EN"); }),
              "Missing LIDS chunk before TXGP chunk in file texts.bin");
}

TEST_F(TextGroupSetContainer, DeclaredSizeIsCheckedAsASignedNumber)
{
    const Bytes chunks = textChunk(Writer()
                                       .raw(localeList("LDAT", {"en_EN"}))
                                       .raw(localeList("LIDS", IDS))
                                       .raw(textsChunk(TEXTS[0]))
                                       .bytes);
    for (int64_t size : {int64_t(0), int64_t(chunks.size()), int64_t(0x80000000), int64_t(0xFFFFFFFF)}) {
        lang::Ptr<game::TextGroupSet> set = open(container(chunks, size));
        EXPECT_TRUE(set->loadTextGroup("en_EN")) << size;
    }
    bundle.write("texts.bin", container(chunks, int64_t(chunks.size()) + 1));
    game::TextGroupSet set("texts.bin");
    EXPECT_EQ(messageOf([&] { set.loadLocaleCodes(); }), "Malformed ZQ4T file: texts.bin");
}

TEST_F(TextGroupSetContainer, AContainerWithoutTextHasNoLocales)
{
    lang::Ptr<game::TextGroupSet> set = open(container(Writer().chunk("FONT", Bytes(4, 0)).bytes));
    EXPECT_TRUE(set->getLocales().empty());
}

TEST(TextGroupSetFile, MissingAndEmptyFilesThrowIOException)
{
    Bundle bundle;
    game::TextGroupSet missing("nowhere.bin");
    EXPECT_THROW(missing.loadLocaleCodes(), io::IOException);
    game::TextGroupSet empty(bundle.write("empty.bin", {}));
    const std::string message = messageOf([&] { empty.loadLocaleCodes(); });
    EXPECT_NE(message.find("empty.bin"), std::string::npos) << message;
    EXPECT_THROW(empty.loadLocaleCodes(), io::IOException);
}

} // namespace
