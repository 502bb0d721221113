// Localised texts through the container tool: locale files in, the engine's
// reader out, in both layouts, and the tool's errors on bad locale files.
#include "game/GameTestSupport.h"
#include "game/TextFixtures.h"

#include "Packer.h"
#include "game/TextGroupSet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/wait.h>

using gametest::Bundle;
using Strings = std::vector<std::string>;

namespace
{

// A source folder for the description and its locale files, inside the bundle
// root so that the engine reads the output from the same place.
class TextPack : public ::testing::Test
{
protected:
    // Each test has its own bundle, so sources and output of one test never reach another.
    Bundle bundle;

    std::string path(const std::string& name) const { return bundle.file(name); }

    // Writes a file below the bundle root, creating its folders first and replacing an earlier
    // version. Binary mode keeps line ends and odd bytes exactly as the test gives them.
    void put(const std::string& name, const std::string& content) const
    {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out << content;
    }

    // Builds src/texts.txt into out/texts.bin; the message of a failure, or "".
    std::string pack(bool headerless) const
    {
        // Only lang::Exception becomes a message; a failure to create the folder, for example,
        // leaves as its own exception and fails the test.
        try {
            std::filesystem::create_directories(path("out"));
            pack::Packer().packFile(path("src/texts.txt"), path("out/texts.bin"), headerless);
        } catch (const lang::Exception& e) {
            return e.getMessage().format();
        }
        return "";
    }
};

TEST_F(TextPack, RoundTripsBothLayouts)
{
    // The indentation has no meaning, and the quotes allow a blank in the file name. Both names
    // are relative to the folder of the description, not to the bundle root.
    put("src/texts.txt", "# two locales\ntext\n    locale en_EN en.txt\n    locale fi_FI \"lang/fi FI.txt\"\n");
    // The file starts with a UTF-8 byte order mark, mixes both kinds of line end and has none
    // after its last line. Blanks round an id and its text are cut off, so \s is needed to keep
    // one at either end. The first = splits the line, and a # after it belongs to the text.
    put("src/en.txt", "\xEF\xBB\xBF# Main menu\r\n"
                      "menu.start = Start game\r\n"
                      "\r\n"
                      "menu.score=Score: %1\\nBest:\\t%2\n"
                      "  menu.pad   =   \\s\\spadded\\s  \n"
                      "hash = #1 = best\n"
                      "empty =\n"
                      "slash = a\\\\b");
    // Another order; the first file's order is the one written.
    put("src/lang/fi FI.txt", "slash = c\\\\d\nempty = \\s\nhash = #1\nmenu.pad = x\n"
                              "menu.score = Pisteet: %1\nmenu.start = Aloita peli ✓\n");
    // The source above has escapes within C++ escapes: \\n there is a backslash and an n in the
    // file, which the tool turns into the real line break expected here.
    const std::map<std::string, std::string> en = {
        {"menu.start", "Start game"}, {"menu.score", "Score: %1\nBest:\t%2"}, {"menu.pad", "  padded "},
        {"hash", "#1 = best"},        {"empty", ""},                           {"slash", "a\\b"}};
    const std::map<std::string, std::string> fi = {
        {"menu.start", "Aloita peli ✓"}, {"menu.score", "Pisteet: %1"}, {"menu.pad", "x"},
        {"hash", "#1"},                  {"empty", " "},                {"slash", "c\\d"}};

    // The second pass overwrites the output of the first, and the checks are the same for both
    // layouts.
    for (bool headerless : {false, true}) {
        ASSERT_EQ(pack(headerless), "") << headerless;
        game::TextGroupSet set("out/texts.bin");
        set.loadLocaleCodes();
        EXPECT_EQ(set.getLocales(), (Strings{"en_EN", "fi_FI"}));
        // "ALL" loads every locale in one call and returns the group of the first one, en_EN. The
        // others are then found by their code.
        const game::TextGroup* first = set.loadTextGroup("ALL");
        ASSERT_EQ(first, set.getTextGroup("en_EN"));
        for (const auto& expected : {std::make_pair("en_EN", en), std::make_pair("fi_FI", fi)}) {
            const game::TextGroup* group = set.getTextGroup(expected.first);
            Strings ids;
            group->getIDs(ids);
            // The count catches ids that should not be there, which the loop over the expected
            // entries would miss.
            EXPECT_EQ(ids.size(), expected.second.size()) << expected.first;
            for (const auto& entry : expected.second)
                EXPECT_EQ(group->get(entry.first), entry.second) << expected.first << " " << entry.first;
        }
    }
}

TEST_F(TextPack, WritesTheLayoutsByteForByte)
{
    put("src/texts.txt", "text\nlocale en_EN en.txt\nlocale fi_FI fi.txt\n");
    // The ids are deliberately not in alphabetical order: b before a must survive into the output.
    // The Finnish file has them the other way round, so its texts have to be matched by id, giving
    // BB and then Ä.
    put("src/en.txt", "b = B\na = A\n");
    put("src/fi.txt", "a = \xc3\x84\nb = BB\n");
    const Strings codes = {"en_EN", "fi_FI"};
    const Strings ids = {"b", "a"};
    const std::vector<Strings> texts = {{"B", "A"}, {"BB", "\xc3\x84"}};
    for (bool headerless : {false, true}) {
        ASSERT_EQ(pack(headerless), "");
        std::ifstream in(path("out/texts.bin"), std::ios::binary);
        // The extra parentheses round the first iterator are needed: without them this line would
        // declare a function.
        std::vector<unsigned char> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<unsigned char> expected = headerless ? gametest::headerless(codes, ids, texts).bytes
                                                         : gametest::textContainer(codes, ids, texts).bytes;
        if (headerless)
            expected[0] = 0; // the unused leading byte
        EXPECT_EQ(written, expected) << headerless;
    }
}

TEST_F(TextPack, BadLocaleFilesNameTheFileAndLine)
{
    // The description and the two locale files of one case, with the beginning of the message they
    // should cause.
    struct Case
    {
        const char* name;
        std::string description;
        std::string en;
        std::string fi;
        std::string expected;
    };
    const std::string both = "text\nlocale en_EN en.txt\nlocale fi_FI fi.txt\n";
    const std::string good = "a = A\nb = B\n";
    const std::string src = path("src/");
    // The long text is one byte over the limit of 32767. In the UTF-8 case byte 2, counted from 1,
    // is 0xC3, which opens a two-byte character that "(" cannot complete. Ids are compared with
    // those of the first locale's file, so an id missing later is reported with both files, as no
    // line of the later one can be named. ALL is refused as a code because the reader takes it to
    // mean every locale.
    const std::vector<Case> cases = {
        {"no equals sign", both, "a = A\njust words\n", good, src + "en.txt:2: expected \"id = text\""},
        {"empty id", both, good, "a = A\n = B\n", src + "fi.txt:2: missing id before \"=\""},
        {"blank in id", both, "a = A\nb c = B\n", good, src + "en.txt:2: id \"b c\" holds a blank"},
        {"repeated id", both, "a = A\n\n# x\na = again\n", good, src + "en.txt:4: \"a\" is already defined on line 1"},
        {"unknown escape", both, good, "a = A\nb = \\q\n", src + "fi.txt:2: unknown escape \\q"},
        {"backslash at the end", both, "a = A\\\nb = B\n", good, src + "en.txt:1: a backslash ends the line"},
        {"not UTF-8", both, "a = A\nb = B\xC3(\n", good, src + "en.txt:2: the text is not UTF-8 (byte 2)"},
        {"text too long", both, "a = " + std::string(32768, 'x') + "\nb = B\n", good,
         src + "en.txt:1: the text of \"a\" is 32768 bytes long; at most 32767 fit"},
        {"id missing in a later file", both, good, "b = B\n", src + "fi.txt: no text for \"a\" (" + src + "en.txt:1)"},
        {"id only in a later file", both, good, "a = A\nb = B\nc = C\n",
         src + "fi.txt:3: \"c\" is not an id of " + src + "en.txt"},
        {"no ids", both, "# nothing\n", "", src + "en.txt: no \"id = text\" lines"},
        {"no locales", "text\n", good, good, src + "texts.txt:1: a text block needs at least one"},
        {"locale twice", "text\nlocale en_EN en.txt\nlocale en_EN fi.txt\n", good, good,
         src + "texts.txt:3: locale en_EN is listed twice"},
        {"reserved code", "text\nlocale ALL en.txt\n", good, good, src + "texts.txt:2: \"ALL\" stands for every locale"},
        {"missing file", "text\nlocale en_EN none.txt\n", good, good, src + "texts.txt:2: cannot find"},
        {"other line in block", "text\nlocales en_EN en.txt\n", good, good,
         src + "texts.txt:2: expected \"locale CODE FILE\""},
        {"missing file word", "text\nlocale en_EN\n", good, good, src + "texts.txt:2: missing text file"},
    };
    for (const Case& c : cases) {
        // All three files are written again for each case, so nothing is left over from the one
        // before.
        put("src/texts.txt", c.description);
        put("src/en.txt", c.en);
        put("src/fi.txt", c.fi);
        const std::string message = pack(false);
        EXPECT_EQ(message.substr(0, c.expected.size()), c.expected) << c.name << ": " << message;
    }
}

TEST_F(TextPack, HeaderlessRefusesMoreThan127Locales)
{
    std::string description = "text\n";
    for (int i = 0; i < 128; ++i)
        description += "locale l" + std::to_string(i) + " en.txt\n";
    put("src/texts.txt", description);
    put("src/en.txt", "a = A\n");
    // The same description passes in a container; the limit belongs to the headerless layout
    // alone.
    EXPECT_EQ(pack(false), "");
    EXPECT_EQ(pack(true), path("src/texts.txt") + ":129: more than 127 locales");
}

TEST_F(TextPack, TheToolReportsAndKeepsTheOldFile)
{
    put("src/texts.txt", "text\nlocale en_EN en.txt\n");
    put("src/en.txt", "a = A\n");
    // Errors are sent to standard output, because popen below reads only that. The quotes keep a
    // path with blanks together as one argument.
    const std::string command = std::string("'") + TUMBLE_PACK_TOOL + "' '" + path("src/texts.txt") + "' '" +
        path("out/texts.bin") + "' 2>&1";
    std::filesystem::create_directories(path("out"));
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Read through the engine before the sources are broken, which shows that the output really
    // held the text that must survive.
    game::TextGroupSet set("out/texts.bin");
    set.loadLocaleCodes();
    ASSERT_TRUE(set.loadTextGroup("en_EN"));
    EXPECT_EQ(set.getTextGroup("en_EN")->get("a"), "A");

    put("src/en.txt", "a = A\nbroken\n");
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[256];
    size_t n;
    // Reads until the tool closes its end, so that the whole output is there before pclose waits
    // for the process.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    // The exit code has a meaning only if the process ended by itself, hence the first check; a
    // crash must not pass for a reported error.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(output, "tumble-pack: " + path("src/en.txt") + ":2: expected \"id = text\"\n");
    // Loading after the failed run must still give the text from the first one.
    set.loadTextGroup("en_EN");
    EXPECT_EQ(set.getTextGroup("en_EN")->get("a"), "A");
}

} // namespace
