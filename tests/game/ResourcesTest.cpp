/*
 * Exercises the resource manager through its public calls, against content files written to a
 * temporary bundle and a context that records draws and images instead of showing them. The
 * fixture builds the content and points the manager at it before a test body runs; the tests then
 * load, replace and release resources by name and check the returned pointers, the recorded draws
 * or the exact exception texts. The later tests cover frame capture, the audio calls and the
 * memory taken by a sound file with a false length.
 */
#include "ContentFixtures.h"
#include "GameTestSupport.h"
#include "RecordingFont.h"
#include "TextFixtures.h"

#include "audio/AudioClip.h"
#include "audio/AudioOutput.h"
#include "audio/AudioReader.h"
#include "audio/Mp3Fixture.h"
#include "audio/WavWriter.h"
#include "game/BitmapFont.h"
#include "game/CompoSprite.h"
#include "game/CompoSpriteSet.h"
#include "game/Resources.h"
#include "game/SpriteSheet.h"
#include "game/SystemFont.h"
#include "game/TextGroupSet.h"
#include "io/IOException.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace gametest;
using game::Anchor;
using game::Resources;

namespace
{

const Anchor TOP_LEFT(Anchor::TOP, Anchor::LEFT);

// The tool-built content in content/ under the bundle root, which is the
// manager's root.
class ResourcesTest : public ::testing::Test
{
protected:
    // The order of these members matters: they are destroyed in reverse, so the manager goes
    // before the context it was given a pointer to.
    Bundle bundle;
    SheetContext context;
    Resources res{&context};

    void SetUp() override
    {
        // The silent back end: no sound device is needed.
        setenv("ALSOFT_DRIVERS", "null", 0);
        // The files must exist before a test asks for them, so they are written here, ahead of the
        // test body. The setenv call above passes 0 for overwrite, which leaves a driver already
        // chosen in the environment in place.
        buildContent(bundle.file("content"));
        res.setPath("content");
    }

    // The image the last draw came from.
    const gr::Image* lastImage() const { return context.draws.empty() ? nullptr : context.draws.back().image; }

    // A recording font registered under name through the system-font factory.
    RecordingFont* addFont(const std::string& name, int ascent = 12, int descent = 4)
    {
        RecordingFont* made = nullptr;
        // Ignores the face, size and colour it is handed and keeps a raw pointer to the new font
        // for the caller. Ownership goes to the returned Ptr, so the raw pointer is good only
        // while the manager, or someone else, still holds the font.
        res.setSystemFontFactory([&](gr::Context*, const std::string&, int, uint32_t, int) {
            made = new RecordingFont(ascent, descent);
            return lang::Ptr<game::IFont>(made);
        });
        // Force is true, so a second call under the same name makes a new font and does not answer
        // with the registered one.
        res.createSystemFont(name, "Face", 10, 0xff000000u, true);
        return made;
    }
};

// Create and release fold the name before looking it up: "./sheet.dat" and "sub/..\\sheet.dat"
// both become "sheet.dat", with the backslash taken as a slash. The getters compare the text as
// given, so the "./" form finds nothing although the sheet is loaded.
TEST_F(ResourcesTest, NormalisedKeysForCreateAndReleaseExactNamesForGetters)
{
    game::SpriteSheet* sheet = res.createSpriteSheet("./sheet.dat", false);
    EXPECT_EQ(sheet, res.createSpriteSheet("sheet.dat", false));
    EXPECT_EQ(sheet, res.createSpriteSheet("sub/..\\sheet.dat", false));
    EXPECT_EQ(1u, context.images.size()) << "read once";
    EXPECT_EQ(nullptr, res.getSpriteSheet("./sheet.dat"));
    EXPECT_EQ(sheet, res.getSpriteSheet("sheet.dat"));
    // This lookup goes by the name of a sprite and answers with the sheet that holds it, unlike
    // getSpriteSheet, which goes by the sheet's own name.
    EXPECT_EQ(sheet, res.findSpriteSheet("WIDE"));

    // A sheet added under a name with "./" keeps that text as its key.
    lang::Ptr<game::SpriteSheet> added = new game::SpriteSheet(nullptr);
    added->createSprite("ADDED", 0, 0, 1, 1, 0, 0);
    res.addSpriteSheet("./added", added.get());
    EXPECT_EQ(added.get(), res.getSpriteSheet("./added"));
    EXPECT_EQ(added.get(), res.findSpriteSheet("ADDED"));

    // The folded name finds the sheet, and releasing it also takes its sprite names out of the
    // lookup, so WIDE is gone too. Releasing a name that was not loaded does nothing and must not
    // throw.
    res.releaseSpriteSheet("./sheet.dat");
    EXPECT_EQ(nullptr, res.getSpriteSheet("sheet.dat"));
    EXPECT_EQ(nullptr, res.getSprite("WIDE"));
    res.releaseSpriteSheet("never-loaded.dat");

    game::BitmapFont* font = res.createBitmapFont("./digits.dat", false);
    EXPECT_EQ(font, res.createBitmapFont("digits.dat", false));
    // With no current font yet, the failed lookup leaves getFont null. The registry and the
    // current font are separate references, which is why releasing the registered name below does
    // not take the font away from getFont.
    res.useFont("./digits.dat");
    EXPECT_EQ(nullptr, res.getFont()) << "useFont takes the name as passed";
    res.useFont("digits.dat");
    EXPECT_EQ(font, res.getFont());
    EXPECT_EQ("digits.dat", res.getFontName());
    res.releaseFont("./digits.dat");
    EXPECT_EQ(nullptr, res.getRegisteredFont("digits.dat"));
    EXPECT_EQ(font, res.getFont()) << "the current font is held";
}

// Both sheets define WIDE, but the manager maps a sprite name to one sheet at a time, and loading
// the second sheet redirects the name to it.
TEST_F(ResourcesTest, TheSheetLoadedLastWinsASpriteName)
{
    game::SpriteSheet* a = res.createSpriteSheet("sheet.dat", false);
    game::SpriteSheet* b = res.createSpriteSheet("sheet-old.dat", false);
    EXPECT_EQ(b, res.findSpriteSheet("WIDE"));
    res.drawSprite("WIDE", 0, 0, TOP_LEFT);
    EXPECT_EQ(b->getImage(), lastImage());

    // Releasing B removes the name although A still has such a sprite.
    res.releaseSpriteSheet("sheet-old.dat");
    EXPECT_EQ(nullptr, res.getSprite("WIDE"));
    // An unknown sprite measures 0 and draws nothing; neither call throws.
    EXPECT_EQ(0, res.getSpriteWidth("WIDE"));
    EXPECT_NE(nullptr, a->getSprite("WIDE"));
    context.draws.clear();
    res.drawSprite("WIDE", 0, 0, TOP_LEFT);
    EXPECT_TRUE(context.draws.empty());
    EXPECT_EQ(a, res.getSpriteSheet("sheet.dat"));
}

// A forced reload reads the image again and builds a new sheet, so two images are recorded. The
// name WIDE has to lead to the new sheet afterwards, even though the old one is released under the
// same names. The old sheet and image pointers are only compared after the reload, not followed.
TEST_F(ResourcesTest, ForcedReloadKeepsTheNamesOnTheNewSheet)
{
    game::SpriteSheet* first = res.createSpriteSheet("sheet.dat", false);
    const gr::Image* firstImage = first->getImage();
    game::SpriteSheet* second = res.createSpriteSheet("sheet.dat", true);
    EXPECT_NE(first, second);
    EXPECT_EQ(2u, context.images.size());
    EXPECT_EQ(second->getSprite("WIDE"), res.getSprite("WIDE"));
    res.drawSprite("WIDE", 0, 0, TOP_LEFT);
    EXPECT_NE(firstImage, lastImage());
    EXPECT_EQ(second->getImage(), lastImage());
}

// Whatever still refers to a sprite of a released sheet holds a sprite that
// draws nothing, never freed memory (the sanitizer build checks the latter).
TEST_F(ResourcesTest, ReleasedSheetLeavesReleasedSpritesBehind)
{
    res.createSpriteSheet("sheet.dat", false);
    res.createCompoSpriteSet("compo.dat", false);
    // Holding Ptrs keeps the sprite and the composite alive past the release of the sheet, so
    // their state can be examined afterwards.
    lang::Ptr<game::Sprite> kept = res.getSprite("WIDE");
    lang::Ptr<game::CompoSprite> door = res.getCompoSprite("DOOR");
    ASSERT_TRUE(kept && door);
    context.draws.clear();
    res.drawSprite("DOOR", 100, 100, TOP_LEFT);
    // DOOR is made of two parts, WIDE and SMALL, and each gives one recorded draw. Both come from
    // sheet.dat, so once that sheet is gone the same call records none.
    EXPECT_EQ(2u, context.draws.size());

    // The set stays registered while its parts' sheet goes.
    res.releaseSpriteSheet("sheet.dat");
    EXPECT_TRUE(kept->isReleased());
    EXPECT_EQ(nullptr, kept->getSheet());
    EXPECT_EQ(40, kept->getWidth()) << "a released sprite keeps answering its measures";
    EXPECT_EQ(21, kept->getHeight());
    EXPECT_EQ(10, kept->getPivotX());
    context.draws.clear();
    kept->draw(&context, 0, 0, TOP_LEFT);
    kept->draw(&context, 0, 0, 80, 42, TOP_LEFT);
    res.drawSprite("DOOR", 100, 100, TOP_LEFT);
    EXPECT_TRUE(context.draws.empty());
    EXPECT_EQ(50, res.getSpriteWidth("DOOR")) << "the composite keeps its bounds";
    EXPECT_EQ(21, res.getSpriteHeight("DOOR"));

    // A forced reload releases the old sheet's sprites the same way.
    res.createSpriteSheet("sheet.dat", false);
    lang::Ptr<game::Sprite> old = res.getSprite("SMALL");
    res.createSpriteSheet("sheet.dat", true);
    EXPECT_TRUE(old->isReleased());
    EXPECT_FALSE(res.getSprite("SMALL")->isReleased());
}

// A sheet releases a sprite when another is created under its name, when the name is removed and
// when the sheet itself is destroyed. The Ptrs held here let each old sprite be asked about it
// afterwards.
TEST_F(ResourcesTest, SheetOperationsReplaceAndReleaseTheirSprites)
{
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(nullptr);
    lang::Ptr<game::Sprite> a = sheet->createSprite("A", 0, 0, 1, 1, 0, 0);
    lang::Ptr<game::Sprite> b = sheet->createSprite("B", 0, 0, 1, 1, 0, 0);
    sheet->createSprite("A", 1, 1, 1, 1, 0, 0);
    EXPECT_TRUE(a->isReleased());
    sheet->removeSprite("B");
    EXPECT_TRUE(b->isReleased());
    lang::Ptr<game::Sprite> c = sheet->getSprite("A");
    EXPECT_FALSE(c->isReleased());
    // This Ptr holds the last reference to the sheet, so clearing it destroys the sheet, which
    // marks its remaining sprite as released although c still keeps that sprite alive.
    sheet = nullptr;
    EXPECT_TRUE(c->isReleased());
}

// A composite looks its parts up by sprite name while it loads, so the sheet has to come first. A
// set that fails on a missing part is not left registered, and a later attempt starts afresh.
TEST_F(ResourcesTest, CompositeSetsNeedTheirPartsLoadedFirst)
{
    EXPECT_EQ("Sprite \"WIDE\" not loaded while loading " + bundle.file("content/compo.dat"),
        messageOf([&] { res.createCompoSpriteSet("compo.dat", false); }));
    EXPECT_EQ(nullptr, res.getCompoSpriteSet("compo.dat"));

    // The queue is worked off in the order it was filled, so the sheet is there when the composite
    // set asks for WIDE. Queued the other way round, the set would fail as above.
    res.queueCreateSpriteSheet("sheet.dat");
    res.queueCreateCompoSpriteSet("compo.dat");
    res.loadAllQueued();
    EXPECT_EQ(0, res.queueSize());
    game::CompoSpriteSet* set = res.getCompoSpriteSet("compo.dat");
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(set, res.findCompoSpriteSet("DOOR"));
    // Composites and sheet sprites have separate lookups: DOOR is found only as a composite and
    // WIDE only as a sprite. drawSprite and the measuring calls accept either kind.
    EXPECT_EQ(nullptr, res.getSprite("DOOR")) << "a composite is no sheet sprite";
    EXPECT_EQ(nullptr, res.findSpriteSheet("DOOR"));
    EXPECT_EQ(nullptr, res.getCompoSprite("WIDE"));

    res.releaseCompoSpriteSet("./compo.dat");
    EXPECT_EQ(nullptr, res.getCompoSprite("DOOR"));
    EXPECT_NE(nullptr, res.getSprite("WIDE"));
}

// One loadQueued call handles one entry, from the front, and takes it off before creating the
// resource. A failing entry therefore costs one exception and does not block those behind it.
TEST_F(ResourcesTest, QueueDeduplicatesAndPopsBeforeItThrows)
{
    res.queueCreateBitmapFont("digits.dat");
    res.queueCreateSpriteSheet("digits.dat");
    res.queueCreateTextGroupSet("digits.dat");
    EXPECT_EQ(1, res.queueSize()) << "a name queued with any type";
    // Clip names are compared with clip names only.
    res.queueCreateAudio("tone.wav", "digits.dat");
    EXPECT_EQ(2, res.queueSize());
    res.queueCreateAudio("other.wav", "digits.dat");
    EXPECT_EQ(2, res.queueSize());
    // Queue names are compared exactly.
    res.queueCreateSpriteSheet("./digits.dat");
    EXPECT_EQ(3, res.queueSize());
    EXPECT_EQ(Resources::QueueEntry::AUDIO, res.getQueue()[1].type);
    EXPECT_EQ("tone.wav", res.getQueue()[1].name);

    res.loadQueued();
    EXPECT_NE(nullptr, res.getRegisteredFont("digits.dat"));
    EXPECT_EQ(2, res.queueSize());
    // No audio output: the clip's creation throws with the entry gone.
    EXPECT_EQ("Trying to create audio but no audio output has been created", messageOf([&] { res.loadQueued(); }));
    EXPECT_EQ(1, res.queueSize());

    // The queue now holds "./digits.dat" and then "missing.dat". The first loads and the second
    // throws, but it has already been taken off, which leaves the queue empty.
    res.queueCreateSpriteSheet("missing.dat");
    EXPECT_THROW(res.loadAllQueued(), io::IOException);
    EXPECT_EQ(0, res.queueSize()) << "./digits.dat loaded, missing.dat taken off";
    // Loading from an empty queue does nothing; an exception here would fail the test.
    res.loadQueued();
}

// Script-given names stay inside the resource root.
TEST_F(ResourcesTest, NamesThatLeaveTheRootAreRefused)
{
    // From content/sub, "../sheet.dat" would find content/sheet.dat.
    res.setPath("content/sub");
    // Without an output createAudio would complain about that, and the check of the name would not
    // be seen.
    res.createAudioOutput(audio::AudioConfiguration{1, 16, 22050});
    // Folding cancels a folder against the ".." after it, and a name is refused when a ".." is
    // left over at the front. In "a/b/../../../x" the two folders use up two of the three, leaving
    // "../x".
    const std::vector<std::string> names = {"../sheet.dat", "..\\sheet.dat", "a/../../sheet.dat", "./../sheet.dat",
        "..", "a/b/../../../x"};
    for (const std::string& name : names) {
        const std::string expected = "Resource name leaves the data folder: " + Resources::normalise(name);
        EXPECT_EQ(expected, messageOf([&] { res.createSpriteSheet(name, false); })) << name;
        EXPECT_EQ(expected, messageOf([&] { res.createCompoSpriteSet(name, false); })) << name;
        EXPECT_EQ(expected, messageOf([&] { res.createBitmapFont(name, false); })) << name;
        EXPECT_EQ(expected, messageOf([&] { res.createTextGroupSet(name, false); })) << name;
        EXPECT_EQ(expected, messageOf([&] { res.createAudio(name, "clip", true); })) << name;
        // The messages above show the text of the exception; this shows its type as well.
        EXPECT_THROW(res.createSpriteSheet(name, false), io::IOException);
    }
    // A text set is registered before its contents are read, as the broken.dat case in the next
    // test shows, so the name has to be checked ahead of that step.
    EXPECT_EQ(nullptr, res.getTextGroupSet("../sheet.dat")) << "refused before it is registered";
    EXPECT_TRUE(context.images.empty());

    // Folding that stays inside is fine.
    res.setPath("content");
    EXPECT_NE(nullptr, res.createSpriteSheet("sub/../sheet.dat", false));
    EXPECT_NE(nullptr, res.createSpriteSheet("/sheet.dat", false)) << "a leading slash is the root itself";
}

// Creating a text set reads its list of locales but no texts; loadLocale brings in one locale's
// texts, and useLocale picks the locale that getString asks for. The two are independent, so a
// test has to do both before a text comes back.
TEST_F(ResourcesTest, TextsByCurrentLocale)
{
    bundle.write("content/texts.dat",
        textContainer({"en_EN", "fi_FI"}, {"HELLO", "BYE"}, {{"Hello", "Bye"}, {"Hei", "Moi"}}));
    game::TextGroupSet* set = res.createTextGroupSet("texts.dat", false);
    EXPECT_EQ(2u, set->getLocales().size());
    EXPECT_EQ("en_EN", res.getLocale());

    // Unknown sets give the id; a listed but unloaded locale throws.
    EXPECT_EQ("HELLO", res.getString("nosuch", "HELLO"));
    EXPECT_EQ("Trying to get TextGroup for language which is not loaded. Language: \"en_EN\"",
        messageOf([&] { res.getString("texts.dat", "HELLO"); }));
    // An unknown set is passed over without an exception, and the next call still loads the real
    // one.
    res.loadLocale("nosuch", "en_EN");
    res.loadLocale("texts.dat", "en_EN");
    EXPECT_EQ("Hello", res.getString("texts.dat", "HELLO"));
    EXPECT_EQ("MISSING", res.getString("texts.dat", "MISSING"));

    // loadLocale drops the others first.
    res.loadLocale("texts.dat", "fi_FI");
    EXPECT_EQ("Trying to get TextGroup for language which is not loaded. Language: \"en_EN\"",
        messageOf([&] { res.getString("texts.dat", "HELLO"); }));
    res.useLocale("fi_FI");
    EXPECT_EQ("Moi", res.getString("texts.dat", "BYE"));
    // The current locale is stored without being checked against a loaded set, so even an unknown
    // name is accepted.
    res.useLocale("xx");
    EXPECT_EQ("xx", res.getLocale());

    RecordingFont* font = addFont("ui");
    res.useFont("ui");
    // The texts of fi_FI are still loaded, so going back to it is enough for HELLO to come out as
    // "Hei".
    res.useLocale("fi_FI");
    res.drawString("texts.dat", "HELLO", 5, 6, TOP_LEFT);
    // The set is unknown, so the id itself is drawn, and the range 1, 1 reaches the font together
    // with the whole text "ID".
    res.drawString("nosuch", "ID", 1, 1, 7, 8, TOP_LEFT);
    ASSERT_EQ(2u, font->draws.size());
    EXPECT_EQ("Hei", font->draws[0].text);
    EXPECT_EQ(5.f, font->draws[0].x);
    EXPECT_EQ("ID", font->draws[1].text);
    EXPECT_EQ(1, font->draws[1].first);
    EXPECT_EQ(1, font->draws[1].count);

    // A set whose locale list cannot be read stays registered without locales.
    bundle.write("content/broken.dat", Bytes().tag("ZQ4T").i32(100));
    // Reading fails after the set has been registered, so the exception leaves an empty set behind
    // that has to be released by name. A composite set that fails to load leaves nothing.
    EXPECT_THROW(res.createTextGroupSet("broken.dat", false), io::IOException);
    ASSERT_NE(nullptr, res.getTextGroupSet("broken.dat"));
    EXPECT_TRUE(res.getTextGroupSet("broken.dat")->getLocales().empty());
    res.releaseTextGroupSet("./broken.dat");
    EXPECT_EQ(nullptr, res.getTextGroupSet("broken.dat"));
}

// Font calls without a current font throw, each with its own text. With one, the height is ascent
// plus descent, 12 + 4 = 16, and the leading of 3 is not added.
TEST_F(ResourcesTest, NumbersAndFontMetrics)
{
    const std::vector<std::string> noFont = {
        messageOf([&] { res.drawString("", "x", 0, 0, TOP_LEFT); }),
        messageOf([&] { res.getStringWidth("x", 0, 1); }),
        messageOf([&] { res.getFontMaxAscending(); }),
        messageOf([&] { res.getFontMaxDescending(); }),
        messageOf([&] { res.getFontLeading(); }),
        messageOf([&] { res.getFontTracking(); }),
        messageOf([&] { res.getFontHeight(); }),
    };
    EXPECT_EQ((std::vector<std::string>{"No font is set while trying to draw string",
                  "No font is set while trying to get string width",
                  "No font is set while trying to get font max ascending",
                  "No font is set while trying to get font max descending",
                  "No font is set while trying to get font leading",
                  "No font is set while trying to get font tracking",
                  "No font is set while trying to get font height!"}),
        noFont);

    RecordingFont* font = addFont("ui", 12, 4);
    res.useFont("ui");
    EXPECT_EQ(16, res.getFontHeight());
    // The count of 99 runs past the text; the recording font cuts it to the three bytes there are.
    EXPECT_EQ(3, res.getStringWidth("abc", 0, 99));

    // The digits are cut off, not rounded: -2.7 with no decimals gives "-2" where rounding would
    // give "-3". A negative number of decimals counts as 0, nine are padded with zeros, and -0.25
    // keeps its minus sign although its whole part is 0.
    const struct
    {
        float value;
        int decimals;
        const char* text;
    } numbers[] = {
        {float(M_PI), 2, "3.14"},
        {float(M_PI), 0, "3"},
        {float(M_PI), -3, "3"},
        {-2.7f, 0, "-2"},
        {1.5f, 9, "1.500000000"},
        {-0.25f, 1, "-0.2"},
    };
    for (const auto& n : numbers) {
        // Clearing the list for each row keeps the count of one draw and the index 0 valid.
        font->draws.clear();
        res.drawNumber(n.value, n.decimals, 3, 4, TOP_LEFT);
        ASSERT_EQ(1u, font->draws.size());
        EXPECT_EQ(n.text, font->draws[0].text) << n.value << " " << n.decimals;
        EXPECT_EQ(0, font->draws[0].first);
        EXPECT_EQ(int(std::string(n.text).size()), font->draws[0].count);
    }
    // Nine decimals are accepted in the table above, so ten is the first value to be refused.
    EXPECT_EQ("drawNumber supports only digits up to 9, trying to use 10",
        messageOf([&] { res.drawNumber(1, 10, 0, 0, TOP_LEFT); }));
}

// The manager holds the current font apart from the registered ones. Releasing or recreating a
// name changes the registry, but drawing goes on with the old font until useFont finds a
// registered name; an unknown name leaves the choice as it was.
TEST_F(ResourcesTest, CurrentFontOutlivesReleaseAndForcedRecreation)
{
    RecordingFont* first = addFont("ui");
    res.useFont("ui");
    res.releaseFont("ui");
    res.drawString("", "still", 0, 0, TOP_LEFT);
    EXPECT_EQ(1u, first->draws.size());

    RecordingFont* second = addFont("ui");
    EXPECT_EQ(first, res.getFont()) << "until useFont is called again";
    res.useFont("nosuch");
    EXPECT_EQ(first, res.getFont());
    res.useFont("ui");
    EXPECT_EQ(second, res.getFont());

    // Without force a registered name is answered as it is.
    res.setSystemFontFactory(nullptr);
    EXPECT_EQ(second, res.createSystemFont("ui", "Other", 20, 0, false));
    EXPECT_EQ("System fonts are not available to create font new",
        messageOf([&] { res.createSystemFont("new", "Face", 10, 0, false); }));
}

TEST_F(ResourcesTest, DrawingByNameAndTheClipRectangle)
{
    res.createSpriteSheet("sheet.dat", false);
    res.createCompoSpriteSet("compo.dat", false);
    context.draws.clear();
    res.drawSprite("nosuch", 0, 0, TOP_LEFT);
    res.drawSprite("nosuch", 0, 0, 5, 5, TOP_LEFT);
    EXPECT_TRUE(context.draws.empty());

    // WIDE measures 40 by 21 and is drawn at 80 by 42. The anchor offset comes from the unscaled
    // measures, so the corner lies at 100 - 40 = 60 and 100 - 21 = 79.
    res.drawSprite("WIDE", 100, 100, 80, 42, Anchor(Anchor::BOTTOM, Anchor::RIGHT));
    ASSERT_EQ(1u, context.draws.size());
    EXPECT_EQ(60.f, context.draws[0].x);
    EXPECT_EQ(79.f, context.draws[0].y);
    EXPECT_EQ(80.f, context.draws[0].width);
    // The scaled form draws a composite at its own size.
    context.draws.clear();
    res.drawSprite("DOOR", 100, 100, 500, 500, TOP_LEFT);
    ASSERT_EQ(2u, context.draws.size());
    EXPECT_EQ(40.f, context.draws[0].width);
    // WIDE's box (-10, -20)-(30, 1) and SMALL's (30, -15)-(40, -5).
    EXPECT_EQ(50, res.getSpriteWidth("DOOR"));
    EXPECT_EQ(21, res.getSpriteHeight("DOOR"));
    // The union of the two boxes runs from -10 to 40 across and from -20 to 1 down, which makes 50
    // by 21. The vertical pivot is the distance from the top of that box to the origin, 20.
    EXPECT_EQ(20, res.getSpritePivotY("DOOR"));
    EXPECT_EQ(10, res.getSpritePivotX("WIDE"));
    EXPECT_EQ(0, res.getSpritePivotY("nosuch"));

    // The manager starts with a rectangle of its own and does not pass it on, so the context still
    // has its wider default. From the first setClipRect call both hold the same one.
    EXPECT_EQ(gr::Rect(-10000, -10000, 10000, 10000), res.getClipRect());
    EXPECT_EQ(gr::Rect(-32000, -32000, 32000, 32000), context.getRenderState2D().clipRect);
    res.setClipRect(gr::Rect(1, 2, 30, 40));
    EXPECT_EQ(gr::Rect(1, 2, 30, 40), res.getClipRect());
    EXPECT_EQ(gr::Rect(1, 2, 30, 40), context.getRenderState2D().clipRect);
    // Resetting the context's state behind the manager's back shows that getClipRect answers from
    // the manager's own copy.
    context.getRenderState2D() = gr::RenderState2D();
    EXPECT_EQ(gr::Rect(1, 2, 30, 40), res.getClipRect()) << "the stored rectangle, not the context's";
}

// Sets no factory, so this goes through the platform's real fonts and needs DejaVu Sans to be
// installed. Glyph measures can differ between systems, so the checks use bounds and comparisons,
// not exact pixels.
TEST_F(ResourcesTest, SystemFontsOfThePlatform)
{
    const std::vector<std::string> names = res.getAvailableSystemFonts();
    EXPECT_FALSE(names.empty());
    EXPECT_EQ(game::SystemFont::getAvailableFontNames(), names);
    game::IFont* font = res.createSystemFont("ui", "DejaVu Sans", 20, 0xffffffffu, false);
    ASSERT_NE(nullptr, font);
    // The size 30 is ignored because the name is already registered and force is false.
    EXPECT_EQ(font, res.createSystemFont("ui", "DejaVu Sans", 30, 0xffffffffu, false));
    res.useFont("ui");
    EXPECT_GT(res.getFontHeight(), 10);
    EXPECT_GT(res.getStringWidth("HH", 0, 2), res.getStringWidth("H", 0, 1));
    EXPECT_EQ("Font No Such Face is not available.",
        messageOf([&] { res.createSystemFont("bad", "No Such Face", 20, 0, false); }));
    // The font is registered only once it has been made, so the failed face leaves no entry
    // behind.
    EXPECT_EQ(nullptr, res.getRegisteredFont("bad"));
}

// A context whose captures fill or make window-sized images.
class CaptureContext : public SheetContext
{
public:
    int captures = 0;
    int imagesMade = 0;
    // Given an image, it counts the capture and hands the same one back; given null, it makes one
    // as large as the window. The two counters let a test tell a reused image from a new one.
    gr::Image* capture(gr::Image* image) override
    {
        ++captures;
        if (image)
            return image;
        ++imagesMade;
        return new RecordingImage(&draws, width(), height(), width(), height());
    }
    using SheetContext::capture;
};

TEST(ResourcesCaptureTest, CaptureRegistersOneFrameSizedSpriteAndReusesItsImage)
{
    CaptureContext context;
    Resources res(&context);
    res.captureSprite("shot");
    EXPECT_EQ(1, context.captures);
    game::SpriteSheet* sheet = res.getSpriteSheet("shot");
    ASSERT_NE(nullptr, sheet);
    const gr::Image* image = sheet->getImage();
    game::Sprite* shot = res.getSprite("shot");
    ASSERT_NE(nullptr, shot);
    EXPECT_EQ(context.width(), shot->getWidth());
    EXPECT_EQ(context.height(), shot->getHeight());
    EXPECT_EQ(0, shot->getPivotX());
    EXPECT_EQ(0, shot->getPivotY());
    // The manager passes the sheet's existing image this time, so no other is made, and the sheet,
    // image and sprite pointers taken after the first capture stay valid.
    res.captureSprite("shot");
    EXPECT_EQ(2, context.captures);
    EXPECT_EQ(1, context.imagesMade) << "a second capture fills the same image";
    EXPECT_EQ(sheet, res.getSpriteSheet("shot"));
    EXPECT_EQ(image, sheet->getImage());
    EXPECT_EQ(shot, res.getSprite("shot"));

    // A context that cannot make the image is reported.
    SheetContext plain;
    Resources none(&plain);
    EXPECT_EQ("Cannot capture the frame into sprite shot", messageOf([&] { none.captureSprite("shot"); }));
}

// Starting, playing, pausing, resuming, stopping a clip and creating one throw when the device
// object is missing. Queries answer false or 0, and setting the volume, stopping a device or
// releasing a clip passes quietly.
TEST_F(ResourcesTest, AudioFacadeWithoutOutput)
{
    const std::vector<std::string> messages = {
        messageOf([&] { res.playAudio("x", 1, false, 0); }),
        messageOf([&] { res.stopAudio("x"); }),
        messageOf([&] { res.pauseAllAudio(); }),
        messageOf([&] { res.resumeAllAudio(); }),
        messageOf([&] { res.stopAllAudio(); }),
        messageOf([&] { res.startAudioOutput(); }),
        messageOf([&] { res.startAudioInput(); }),
        messageOf([&] { res.createAudio("x.wav", "x", false); }),
        messageOf([&] { res.createAudio("x", "ab", 2, audio::AudioConfiguration{1, 8, 8000}); }),
    };
    EXPECT_EQ((std::vector<std::string>{"Trying to play audio clip but no audio output has been created",
                  "Trying to stop audio clip but no audio output has been created",
                  "Trying to pause all audio clips but no audio output has been created",
                  "Trying to resume all audio clips but no audio output has been created",
                  "Trying to stop all audio clips but no audio output has been created",
                  "Trying to start audio output but no audio output has been created",
                  "Trying to start audio input but no audio input has been created",
                  "Trying to create audio but no audio output has been created",
                  "Trying to create audio but no audio output has been created"}),
        messages);
    EXPECT_FALSE(res.isAudioPlaying("x"));
    EXPECT_FALSE(res.isAudioPlaying(0));
    EXPECT_EQ(0.f, res.getMasterVolume());
    res.setMasterVolume(0.5f);
    res.stopAudioOutput();
    res.stopAudioInput();
    res.releaseAudio("x");

    // A format the output refuses leaves none.
    res.createAudioOutput(audio::AudioConfiguration{1, 16, 22050});
    // The working output made just before is dropped as well: after the refused format
    // getAudioOutput is null, not the earlier output.
    EXPECT_THROW(res.createAudioOutput(audio::AudioConfiguration{3, 16, 22050}), lang::Exception);
    EXPECT_EQ(nullptr, res.getAudioOutput());
    res.createAudioInput(audio::AudioConfiguration{1, 16, 22050});
    EXPECT_TRUE(res.startAudioInput());
}

TEST_F(ResourcesTest, ClipsPlayByNameOnTheOutput)
{
    audiotest::Bytes wav = audiotest::toneWav(2205, 22050);
    bundle.write("content/tone.wav", std::string(wav.begin(), wav.end()));
    res.createAudioOutput(audio::AudioConfiguration{2, 16, 22050});
    audio::AudioClip* whole = res.createAudio("tone.wav", "tone", false);
    // The clip holds decoded samples: 2205 frames of four bytes, 8820 in all.
    EXPECT_EQ(2205 * 4, whole->dataSize()) << "decoded into memory";
    // playAudio reports an unknown clip, or an output that has not been started, as -1 and does
    // not throw; only a missing output does that.
    EXPECT_EQ(-1, res.playAudio("nosuch", 1, false, 0));
    EXPECT_EQ(-1, res.playAudio("tone", 1, false, 0)) << "the output is not started";

    EXPECT_TRUE(res.startAudioOutput());
    const int handle = res.playAudio("tone", 1, true, 0);
    EXPECT_GE(handle, 0);
    EXPECT_TRUE(res.isAudioPlaying(handle));
    EXPECT_TRUE(res.isAudioPlaying("tone"));
    res.stopAudio("tone");
    EXPECT_FALSE(res.isAudioPlaying("tone"));

    // A new clip under the name stops the old one and replaces it.
    const int second = res.playAudio("tone", 1, true, 0);
    EXPECT_TRUE(res.isAudioPlaying(second));
    // The file name and the clip name are separate: the same file is opened again, now streamed,
    // under the clip name "tone". The old handle must stop, since its clip is being replaced.
    audio::AudioClip* streamed = res.createAudio("./tone.wav", "tone", true);
    EXPECT_FALSE(res.isAudioPlaying(second));
    EXPECT_EQ(streamed, res.getAudioClip("tone"));
    const int again = res.playAudio("tone", 1, true, 1);
    EXPECT_TRUE(res.isAudioPlaying(again));
    // Releasing a clip that is playing stops it first, so its handle no longer reports as playing.
    res.releaseAudio("tone");
    EXPECT_FALSE(res.isAudioPlaying(again));
    EXPECT_EQ(nullptr, res.getAudioClip("tone"));

    res.setMasterVolume(0.25f);
    EXPECT_EQ(0.25f, res.getMasterVolume());
    res.stopAudioOutput();
    // Stopping an output that is already stopped must do no harm.
    res.stopAudioOutput();
}

// A sound without a stated length is read in pieces until its data ends.
TEST_F(ResourcesTest, WholeMp3IsDecodedToItsEnd)
{
    // 22127 samples do not fill a whole number of MP3 frames of 1152 samples, so the end of the
    // sound falls inside a frame.
    const audiotest::Bytes mp3 = audiotest::encodeMp3(audiotest::toneWav(44100 / 2 + 77));
    if (mp3.empty())
        GTEST_SKIP() << "no MP3 encoder";
    bundle.write("content/tone.mp3", std::string(mp3.begin(), mp3.end()));
    // The expected size is measured by decoding the same bytes directly, since an encoder adds
    // padding and the length cannot be worked out from the tone alone. The running total doubles
    // as the write offset into the buffer, and the loop ends when a read gives nothing more.
    int expected = 0;
    {
        lang::Ptr<io::InputStream> in(new io::ByteArrayInputStream(mp3.data(), int(mp3.size())));
        audio::AudioReader reader(in, io::MP3);
        std::vector<unsigned char> buffer(1 << 20);
        for (int n; (n = reader.readData(buffer.data(), expected, 1000)) > 0;)
            expected += n;
    }
    // At four bytes a frame, 88200 bytes are half a second; asking for more makes sure the
    // reference decode did not stop early and agree with a clip cut equally short.
    ASSERT_GT(expected, 44100 * 2);
    res.createAudioOutput(audio::AudioConfiguration{2, 16, 44100});
    audio::AudioClip* clip = res.createAudio("tone.mp3", "tone", false);
    EXPECT_EQ(expected, clip->dataSize());
    EXPECT_EQ(44100, clip->sampleRate());
}

// A damaged header that claims 2 GB of sound in a file of 144 bytes: the
// whole clip holds the 100 bytes there are, and loading it takes no more
// memory than that. The load runs in a child whose address space is capped
// at its present size plus 256 MB, so a buffer sized from the header fails.
TEST_F(ResourcesTest, AWholeSoundTakesOnlyWhatItsFileHolds)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
#endif
    audiotest::Chunk data{"data", audiotest::pattern(100)};
    // Only the stated size is changed; the chunk still carries 100 bytes. The file is a 12-byte
    // RIFF header, 24 bytes for the format chunk, 8 for the data chunk's header and the 100 bytes
    // of sound, 144 together.
    data.declaredSize = 0x7ffffff0;
    const audiotest::Bytes wav = audiotest::makeWav({{"fmt ", audiotest::fmtBody(1, 1, 22050, 16)}, data});
    ASSERT_EQ(144u, wav.size());
    bundle.write("content/claims.wav", std::string(wav.begin(), wav.end()));
    res.createAudioOutput(audio::AudioConfiguration{1, 16, 22050});

    // Runs in the child process and does not return: it ends through _exit, which skips
    // destructors and exit handlers. The code tells the outcome: 0 for the right size, 3 for a
    // wrong one, 2 for an exception such as a failed allocation.
    const auto loadUnderTheCap = [this] {
        long pages = 0;
        // The first number in statm is the process's total size in pages. With 50000 pages of 4096
        // bytes, the cap is 204800000 + 268435456 = 473235456 bytes.
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        rlimit limit;
        limit.rlim_cur = cap;
        limit.rlim_max = cap;
        setrlimit(RLIMIT_AS, &limit);
        int size = -1;
        try {
            size = res.createAudio("claims.wav", "claims", false)->dataSize();
        } catch (const std::exception&) {
            _exit(2);
        }
        _exit(size == 100 ? 0 : 3);
    };
    // In this style the child starts the test program afresh and runs this test up to the
    // EXPECT_EXIT, so it does not inherit a copy of a process that may have audio threads running.
    // The cap applies to the child alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadUnderTheCap(),
        ::testing::ExitedWithCode(0), "");
}

} // namespace
