// Truncated and damaged localisation files. Run under the sanitizer build too: a
// read past a buffer shows there even where the outcome looks right.
#include "TextFixtures.h"

#include "game/TextGroupSet.h"
#include "io/IOException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gametest;

namespace
{

const char* const NAME = "hostile/texts.bin";

struct Fixture
{
    const char* name;
    Bytes file;
};

std::vector<Fixture> fixtures()
{
    const std::vector<std::string> codes = {"en_EN", "fi_FI"};
    const std::vector<std::string> ids = {"a", "menu.start", "zz"};
    const std::vector<std::vector<std::string>> texts = {{"A", "Start", ""}, {"Ä", "Aloita", "zzz"}};
    return {{"container", textContainer(codes, ids, texts)}, {"headerless", headerless(codes, ids, texts)}};
}

// Reads the locale list and every listed locale; any failure must be an
// io::IOException that names the file. Returns how many locales loaded.
int readAll(const Bundle& bundle, const Bytes& bytes, const std::string& what)
{
    bundle.write(NAME, bytes);
    game::TextGroupSet set(NAME);
    int loaded = 0;
    try {
        set.loadLocaleCodes();
        for (const std::string& code : set.getLocales())
            if (set.loadTextGroup(code))
                ++loaded;
    } catch (const io::IOException& e) {
        const std::string message = e.getMessage().format();
        EXPECT_NE(message.find(NAME), std::string::npos) << what << ": " << message;
        return -1;
    } catch (...) {
        ADD_FAILURE() << what << ": not an io::IOException";
        return -1;
    }
    return loaded;
}

TEST(TextHostileInputTest, EveryTruncationIsRefusedOrLoadsLess)
{
    Bundle bundle;
    for (const Fixture& f : fixtures()) {
        ASSERT_EQ(readAll(bundle, f.file, f.name), 2) << f.name;
        for (size_t length = 0; length < f.file.size(); ++length) {
            Bytes cut(f.file.begin(), f.file.begin() + long(length));
            readAll(bundle, cut, std::string(f.name) + " cut at " + std::to_string(length));
        }
    }
}

TEST(TextHostileInputTest, EveryFlippedByteIsSafe)
{
    Bundle bundle;
    for (const Fixture& f : fixtures())
        for (int mask : {0xFF, 0x80, 0x01})
            for (size_t at = 0; at < f.file.size(); ++at) {
                Bytes damaged = f.file;
                damaged[at] = static_cast<unsigned char>(damaged[at] ^ mask);
                readAll(bundle, damaged,
                        std::string(f.name) + " byte " + std::to_string(at) + " ^ " + std::to_string(mask));
            }
}

struct BadCase
{
    const char* name;
    Bytes file;
    // What a sound reader gives: -1 an io::IOException, else the locales loaded.
    int expected;
};

TEST(TextHostileInputTest, BadLengthsAndCountsAreRefused)
{
    const std::vector<std::string> ids = {"a", "b"};
    auto sub = [](const Bytes& b) { return container(textChunk(b)); };
    Writer negativeChunk;
    negativeChunk.chunk("JUNK", {}, -8).raw(textChunk(Writer()
                                                          .raw(localeList("LDAT", {"en_EN"}))
                                                          .raw(localeList("LIDS", ids))
                                                          .raw(textsChunk({"x", "y"}))
                                                          .bytes));
    Writer negativeSub;
    negativeSub.raw(localeList("LDAT", {"en_EN"})).chunk("JUNK", {}, -4).raw(localeList("LIDS", ids));
    Writer hugeSub;
    hugeSub.raw(localeList("LDAT", {"en_EN"})).chunk("JUNK", {}, 0x7FFFFFFF).raw(localeList("LIDS", ids));
    Writer negativeIds;
    negativeIds.raw(localeList("LDAT", {"en_EN"})).chunk("LIDS", Writer().be16(-1).bytes).raw(textsChunk({}));
    Writer hugeIds;
    hugeIds.raw(localeList("LDAT", {"en_EN"})).chunk("LIDS", Writer().be16(0x7FFF).utf("a").bytes);
    Writer negativeLocales;
    negativeLocales.chunk("LDAT", Writer().be16(-3).utf("en_EN").bytes);
    Writer negativeString;
    negativeString.raw(localeList("LDAT", {"en_EN"}))
        .raw(localeList("LIDS", ids))
        .chunk("TXGP", Writer().utf("x").be16(-2).bytes);

    Bytes negativeBlock = headerless({"en_EN"}, ids, {{"x", "y"}});
    negativeBlock[1] = 0xFF; // block length 0xFF......
    Bytes negativeOffset = headerless({"en_EN"}, ids, {{"x", "y"}});
    const size_t table = negativeOffset.size() - 2 * 3 - 4;
    negativeOffset[table] = 0xFF;
    Bytes farOffset = headerless({"en_EN"}, ids, {{"x", "y"}});
    farOffset[table] = 0x7F;
    Bytes negativeLocaleCount = headerless({"en_EN"}, ids, {{"x", "y"}});
    negativeLocaleCount[5] = 0x80;

    const std::vector<BadCase> cases = {
        {"negative chunk length", container(negativeChunk.bytes), -1},
        {"negative sub-chunk length", sub(negativeSub.bytes), -1},
        {"sub-chunk longer than the file", sub(hugeSub.bytes), 0},
        {"negative id count", sub(negativeIds.bytes), -1},
        {"id count beyond the data", sub(hugeIds.bytes), -1},
        {"negative locale count", sub(negativeLocales.bytes), 0},
        {"negative string length", sub(negativeString.bytes), -1},
        {"negative locale block length", negativeBlock, -1},
        {"negative text offset", negativeOffset, -1},
        {"text offset beyond the data", farOffset, -1},
        {"negative headerless locale count", negativeLocaleCount, 0},
    };
    Bundle bundle;
    for (const BadCase& c : cases)
        EXPECT_EQ(readAll(bundle, c.file, c.name), c.expected) << c.name;
}

} // namespace
