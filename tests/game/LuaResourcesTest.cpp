/*
 * Runs short Lua scripts against the global res and checks what the natives return, draw, create
 * or throw. SetUp builds the content, installs a font factory and sets the data path, and the
 * scripts of one test then share a single Lua state, so what one creates is there for the next.
 * Return values come back through the global r as text. Sprite draws are read from the context,
 * text draws from the fonts the factory made, and the remaining effects from the C++ side of the
 * same resources.
 */
#include "ContentFixtures.h"
#include "GameTestSupport.h"
#include "RecordingFont.h"

#include "audio/AudioOutput.h"
#include "audio/CompositeAudioClip.h"
#include "audio/Mp3Fixture.h"
#include "game/LuaResources.h"
#include "game/SpriteSheet.h"
#include "io/IOException.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"

#include <cstdlib>

using namespace gametest;
using game::Anchor;

namespace
{

// res over the tool-built content, rooted at content/.
class LuaResourcesTest : public ::testing::Test
{
protected:
    // The order of these members matters. The bundle comes first so that its root is set before
    // the rest is built, and lua follows the state and the context because it is given their
    // addresses. Destruction runs the other way, so lua goes before both.
    Bundle bundle;
    SheetContext context;
    lua::LuaState state;
    game::LuaResources lua{&state, &context};
    game::Resources& res = lua.getResources();
    // Plain pointers to the fonts the factory made, in order of creation. The resources own the
    // fonts, so an entry may be used only while they still hold it.
    std::vector<RecordingFont*> fonts;

    void SetUp() override
    {
        // The last argument 0 keeps a value that is already set. Otherwise OpenAL Soft picks its
        // null driver, so the sound test needs no audio device; the variable has to be set before
        // the library starts.
        setenv("ALSOFT_DRIVERS", "null", 0);
        buildContent(bundle.file("content"));
        // Stands in for real system fonts and records the values that arrive from the script. The
        // size of fonts then tells how many were created, which the tests use to see whether a
        // call reused an existing font.
        res.setSystemFontFactory([this](gr::Context*, const std::string& face, int size, uint32_t colour, int) {
            RecordingFont* font = new RecordingFont(12, 4);
            font->fontName = face;
            font->size = size;
            font->colour = colour;
            fonts.push_back(font);
            return lang::Ptr<game::IFont>(font);
        });
        // From here on a script's 'sheet.dat' means content/sheet.dat in the bundle, so files a
        // test adds must be written under content/ too.
        run("res.setPath('content')");
    }

    // The chunk is executed as well as compiled, and whatever a native throws comes out of this
    // call.
    void run(const std::string& code) { state.compile(code.data(), int(code.size()), "test", nullptr); }

    // The global r after running code, as text.
    std::string result(const std::string& code)
    {
        // Clearing r first keeps the answer of an earlier script from passing for the answer of
        // this one.
        run("r = nil\n" + code);
        return state.globals().getString("r");
    }

    // "type error" for a lua::LuaException, else the message of the
    // lang::Exception, or "no exception".
    std::string failure(const std::string& code)
    {
        // Each LuaException gives the same text, so a row that expects "type error" does not check
        // the wording of that exception.
        try {
            run(code);
        } catch (const lua::LuaException&) {
            return "type error";
        } catch (const lang::Exception& e) {
            return e.getMessage().format();
        }
        return "no exception";
    }
};

// The names are checked one by one and the functions are then counted, so both a missing native
// and an unlisted extra one fail. A new native needs its name in the list and a higher count.
TEST_F(LuaResourcesTest, TheGlobalResHoldsTheNatives)
{
    const char* const names[] = {"setPath", "createSpriteSheet", "createCompoSpriteSet", "createBitmapFont",
        "createSystemFont", "createTextGroupSet", "createAudioOutput", "createAudioInput", "createAudio",
        "createCompositeAudio", "captureSprite", "releaseSpriteSheet", "releaseCompoSpriteSet", "releaseFont",
        "releaseTextGroupSet", "loadLocale", "useLocale", "useFont", "getAvailableSystemFonts", "drawSprite",
        "drawCompoSprite", "drawString", "setClipRect", "getClipRect", "getString", "playAudio", "stopAudio",
        "stopAllAudio", "isAudioPlaying", "getSpriteBounds", "getSpritePivot", "getCompoSpriteBounds",
        "getCompoSpriteData", "getStringWidth", "getFontMaxAscending", "getFontMaxDescending", "getFontLeading",
        "getFontTracking", "getFontHeight", "getLocale", "startAudioOutput", "stopAudioOutput", "startAudioInput",
        "stopAudioInput", "setMasterVolume", "setTrackVolume", "getTrackVolume", "openURL"};
    for (const char* name : names)
        EXPECT_EQ("function", result(std::string("r = type(res.") + name + ")")) << name;
    EXPECT_EQ("48", result("r = 0 for k, v in pairs(res) do if type(v) == 'function' then r = r + 1 end end"));
    EXPECT_EQ("true", result("r = tostring(res == res.this)"));
}

// The dot and colon forms must draw alike, so a leading table argument is dropped. The t:f row
// shows that this table need not be res itself.
TEST_F(LuaResourcesTest, DrawSpriteArguments)
{
    run("res.createSpriteSheet('sheet.dat') res.createCompoSpriteSet('compo.dat')");
    struct Case
    {
        const char* call;
        std::vector<std::vector<float>> draws; // x, y, width, height
    };
    // WIDE is 40 x 21 with pivot (10, 20).
    const std::vector<float> atPivot = {40, 20, 40, 21};
    // Each anchor replaces the pivot on its own axis only. By default x = 50 - 10 = 40 and y = 40
    // - 20 = 20; 'BOTTOM' gives y = 40 - 21 = 19 and leaves x at 40. 'VCENTER' takes half of 21 as
    // 10, so y = 30. A width without a height is ignored, which is why 64 alone still draws 40 x
    // 21. The second part of DOOR lies at offset (30, -15), hence (80, 25).
    const Case cases[] = {
        {"res.drawSprite('WIDE', 50, 40)", {atPivot}},
        {"res:drawSprite('WIDE', 50, 40)", {atPivot}},
        {"res.drawCompoSprite('WIDE', 50, 40)", {atPivot}},
        {"res:drawCompoSprite('WIDE', 50, 40)", {atPivot}},
        {"local t = {f = res.drawSprite} t:f('WIDE', 50, 40)", {atPivot}},
        {"res.drawSprite('WIDE', 50, 40, 'TOP', 'LEFT', 64)", {{50, 40, 40, 21}}},
        {"res.drawSprite('WIDE', 50, 40, 'TOP', 'LEFT', 64, 32)", {{50, 40, 64, 32}}},
        {"res:drawSprite('WIDE', 50, 40, 'TOP', 'LEFT', 64, 32)", {{50, 40, 64, 32}}},
        {"res.drawSprite('WIDE', 50, 40, 'BOTTOM')", {{40, 19, 40, 21}}},
        {"res.drawSprite('WIDE', 50, 40, 'RIGHT', 'VCENTER')", {{10, 30, 40, 21}}},
        {"res.drawSprite('WIDE', 50, 40, nil, 'LEFT')", {{50, 20, 40, 21}}},
        {"res.drawSprite('WIDE', 50, 40, 'TOP', 'LEFT', 64, 32, 'extra')", {{50, 40, 64, 32}}},
        {"res.drawSprite('nosuch', 50, 40)", {}},
        // A composite draws its parts, unscaled even with a size.
        {"res.drawSprite('DOOR', 50, 40, 'VPIVOT', 'HPIVOT', 500, 500)", {{40, 20, 40, 21}, {80, 25, 10, 10}}},
    };
    for (const Case& c : cases) {
        // Draws pile up in the context, so each case starts from an empty list.
        context.draws.clear();
        run(c.call);
        // Must stop the test on a mismatch, because the loop below indexes the recorded draws by
        // the expected count.
        ASSERT_EQ(c.draws.size(), context.draws.size()) << c.call;
        for (size_t i = 0; i < c.draws.size(); ++i) {
            const Draw& d = context.draws[i];
            EXPECT_EQ(c.draws[i], (std::vector<float>{d.x, d.y, d.width, d.height})) << c.call;
        }
    }
}

// Unknown sprites give zeros or an empty table instead of an error. The bounds of DOOR are the
// union of its parts as left, top, right and bottom: -10, -20, 40, 1. getSpriteBounds reports the
// same box as a size, 40 + 10 = 50 by 1 + 20 = 21.
TEST_F(LuaResourcesTest, Results)
{
    run("res.createSpriteSheet('sheet.dat') res.createCompoSpriteSet('compo.dat')");
    // The clip rectangle is kept as edges, each cut toward zero and clamped to the int range, and
    // the size is computed back from them. For 1.5 and width 10.7 the right edge is 12.2, cut to
    // 12, so the width reads 12 - 1 = 11. For -1.5 and width 1 the edges become -1 and 0, so the
    // width is 1. With -1e30 and width 1e30 the left edge clamps to -2147483648 and the right one
    // is 0.
    const struct
    {
        const char* code;
        const char* expected;
    } cases[] = {
        {"r = table.concat({res.getSpriteBounds('WIDE')}, ',')", "40,21"},
        {"r = table.concat({res:getSpriteBounds('WIDE')}, ',')", "40,21"},
        {"r = table.concat({res.getSpriteBounds('nosuch')}, ',')", "0,0"},
        {"r = table.concat({res:getSpriteBounds('nosuch')}, ',')", "0,0"},
        {"r = table.concat({res.getSpriteBounds('DOOR')}, ',')", "50,21"},
        {"r = table.concat({res.getSpritePivot('WIDE')}, ',')", "10,20"},
        {"r = table.concat({res:getSpritePivot('WIDE')}, ',')", "10,20"},
        {"r = table.concat({res.getCompoSpriteBounds('DOOR')}, ',')", "-10,-20,40,1"},
        {"r = table.concat({res:getCompoSpriteBounds('DOOR')}, ',')", "-10,-20,40,1"},
        {"r = table.concat({res.getClipRect()}, ',')", "-10000,-10000,20000,20000"},
        {"res.setClipRect(1.5, 2.5, 10.7, 20.6) r = table.concat({res.getClipRect()}, ',')", "1,2,11,21"},
        {"res.setClipRect(-1.5, 0, 1, 1, 99) r = table.concat({res.getClipRect()}, ',')", "-1,0,1,1"},
        // Widths beyond the int range, and edges clamped to it.
        {"res.setClipRect(-2e9, 0, 4e9, 10) local x, y, w, h = res.getClipRect() "
         "r = tostring(x == -2e9 and y == 0 and w == 4e9 and h == 10)",
            "true"},
        {"res.setClipRect(-1e30, 0, 1e30, -1e30) local x, y, w, h = res.getClipRect() "
         "r = tostring(x == -2147483648 and y == 0 and w == 2147483648 and h == -2147483648)",
            "true"},
        {"r = #res.getCompoSpriteData('WIDE')", "0"},
        {"r = #res.getCompoSpriteData('nosuch')", "0"},
        {"local t = res.getCompoSpriteData('DOOR') r = #t .. ' ' .. table.concat(t[1], ',') .. ' ' .. "
         "table.concat(t[2], ',')",
            "2 WIDE,0,0 SMALL,30,-15"},
        {"r = res.getTrackVolume(0)", "0"},
        {"r = tostring(res.isAudioPlaying(true))", "false"},
        {"r = tostring(res.isAudioPlaying('x'))", "false"},
        {"r = tostring(res.isAudioPlaying(3))", "false"},
        {"r = res.getLocale(1, 2, 3)", "en_EN"},
        {"res.useLocale('fi_FI', 'ignored') r = res.getLocale()", "fi_FI"},
        {"r = res.getString('nosuch', 'ID')", "ID"},
        {"r = tostring(res.openURL('file:///etc/passwd'))", "false"},
        {"res.setTrackVolume(0.5, 1) res.setMasterVolume(0.5) r = 'nothing without output'",
            "nothing without output"},
        {"res.stopAudioOutput() res.stopAudioInput() r = 'nothing'", "nothing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, result(c.code)) << c.code;
        // The clip rectangle and the locale outlive a script, so they are put back before the next
        // row reads them.
        run("res.setClipRect(-10000, -10000, 20000, 20000) res.useLocale('en_EN')");
    }
    // Without a lister the script gets an empty table, not an error.
    res.setSystemFontLister(nullptr);
    EXPECT_EQ("0", result("r = #res.getAvailableSystemFonts()"));
    // The next call uses the new lister, so the empty answer before it is not held on to.
    res.setSystemFontLister([] { return std::vector<std::string>{"Sans", "Serif"}; });
    EXPECT_EQ("Sans,Serif", result("r = table.concat(res.getAvailableSystemFonts(), ',')"));
}

// Argument types are checked before the state: playAudio with a number as third argument is a type
// error, while playAudio('x') gets as far as the missing output. In the same way a bad anchor is
// reported even though no font is set. Anchor names are case-sensitive, and the string '44100'
// does not pass for a number.
TEST_F(LuaResourcesTest, ArgumentErrors)
{
    const struct
    {
        const char* code;
        const char* expected;
    } cases[] = {
        {"res.drawSprite('WIDE', 50, 40, 'top')", "Invalid anchor: top"},
        {"res.drawSprite('WIDE', 50, 40, 'TOP', 5)", "type error"},
        {"res.drawString('s', 'id', 0, 0, 'LEFTISH')", "Invalid anchor: LEFTISH"},
        {"res.drawSprite('WIDE')", "type error"},
        {"res.getSpriteBounds()", "type error"},
        {"res.playAudio('x', 0.5, 1)", "type error"},
        {"res.playAudio('x')", "Trying to play audio clip but no audio output has been created"},
        {"res.createAudio('a.wav', 'a', 1)", "type error"},
        {"res.createAudio('a.wav', 'a')", "Trying to create audio but no audio output has been created"},
        {"res.useLocale(5)", "type error"},
        {"res.releaseFont()", "type error"},
        {"res.getString('a')", "type error"},
        {"res.setClipRect(1, 2, 3)", "type error"},
        {"res.setClipRect(0/0, 0, 1, 1)", "setClipRect: NaN is not a coordinate"},
        {"res.setClipRect(0, 0, 1, 0/0)", "setClipRect: NaN is not a coordinate"},
        {"res.createAudioOutput(2, 16, '44100')", "type error"},
        {"res.createSpriteSheet(5)", "type error"},
        {"res.createSpriteSheet('../sheet.dat')", "Resource name leaves the data folder: ../sheet.dat"},
        {"res.stopAllAudio()", "Trying to stop all audio clips but no audio output has been created"},
        {"res.startAudioOutput()", "Trying to start audio output but no audio output has been created"},
        {"res.startAudioInput()", "Trying to start audio input but no audio input has been created"},
        {"res.stopAudio('x')", "Trying to stop audio clip but no audio output has been created"},
        {"res.getFontHeight()", "No font is set while trying to get font height!"},
        {"res.getStringWidth('abc')", "No font is set while trying to get string width"},
        {"res.drawString('s', 'id', 0, 0)", "No font is set while trying to draw string"},
        {"res.createAudioOutput(3, 16, 44100)", "Unsupported count of channels while creating AudioOutput"},
    };
    // The rows share one state, so a failing call must leave no output or font behind: rows after
    // the refused createAudioOutput still expect that there is no output.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, failure(c.code)) << c.code;
}

TEST_F(LuaResourcesTest, ForceOnlyWhenABoolean)
{
    run("res.createSpriteSheet('sheet.dat')");
    // Kept to compare addresses only; the forced load further down may release this sheet, so it
    // must not be dereferenced after that.
    game::SpriteSheet* first = res.getSpriteSheet("sheet.dat");
    // The number 1, the string 'true' and nil all count as not forced. The adjacent literals join
    // without a space, which Lua accepts after a closing parenthesis.
    run("res.createSpriteSheet('sheet.dat', 1) res.createSpriteSheet('sheet.dat', 'true')"
        "res.createSpriteSheet('./sheet.dat', nil)");
    EXPECT_EQ(first, res.getSpriteSheet("sheet.dat"));
    // Still one image after four calls, so './sheet.dat' was found under the same entry as
    // 'sheet.dat'.
    EXPECT_EQ(1u, context.images.size());
    run("res.createSpriteSheet('sheet.dat', true)");
    EXPECT_NE(first, res.getSpriteSheet("sheet.dat"));
    // A second image shows that the sheet was really loaded again.
    EXPECT_EQ(2u, context.images.size());

    run("res.createBitmapFont('digits.dat') res.createBitmapFont('digits.dat', 0)");
    EXPECT_NE(nullptr, res.getRegisteredFont("digits.dat"));
    // The exceptions of the loaders pass through the script unchanged.
    EXPECT_THROW(run("res.createTextGroupSet('nosuch.dat', false)"), io::IOException);
    // The set stays registered although reading its file threw, so a failed load does not undo the
    // registration.
    EXPECT_NE(nullptr, res.getTextGroupSet("nosuch.dat"));
}

// Components are shifted into place unmasked: one outside 0 to 255 spills into its neighbour.
TEST_F(LuaResourcesTest, SystemFontColourComponentsAreShiftedUnmasked)
{
    // The components are cut to integers, shifted by 24, 16, 8 and 0 bits and joined with OR. 511
    // is 0x1ff, so as red it becomes 0x01ff0000 and reaches into alpha, while 256 as alpha leaves
    // the 32 bits altogether. A red of -1 sets every bit from 16 up; adding instead of OR would
    // turn the expected 0xffff0000 into 0xfeff0000.
    const struct
    {
        const char* argb;
        uint32_t colour;
    } cases[] = {
        {"255, 255, 0, 0", 0xffff0000u},
        {"128, 0, 0, 0", 0x80000000u},
        {"255, 255, 255, 255", 0xffffffffu},
        {"256, 0, 0, 1", 0x00000001u},
        {"0, 511, 0, 0", 0x01ff0000u},
        {"0, 0, 256, 0", 0x00010000u},
        {"255, -1, 0, 0", 0xffff0000u},
        {"1.9, 2.9, 3.9, 4.9", 0x01020304u},
    };
    for (const auto& c : cases) {
        fonts.clear();
        // Forced, since the name 'f' is the same in each row and an existing font would otherwise
        // be kept, leaving fonts empty.
        run(std::string("res.createSystemFont('f', 'Face', 12.7, ") + c.argb + ", true)");
        ASSERT_EQ(1u, fonts.size()) << c.argb;
        EXPECT_EQ(c.colour, fonts[0]->colour) << c.argb;
        // The size 12.7 is cut to 12, not rounded to 13.
        EXPECT_EQ(12, fonts[0]->size);
        EXPECT_EQ("Face", fonts[0]->fontName);
    }
    EXPECT_EQ(0xffffffffu, game::LuaResources::packColour(-1, -1, -1, -1));

    // Argument 8 forces only as a boolean.
    fonts.clear();
    // Neither call makes a font, although face and size differ from those of the existing 'f': the
    // name alone decides, and the number 1 does not force.
    run("res.createSystemFont('f', 'Other', 10, 255, 0, 0, 0)"
        "res.createSystemFont('f', 'Other', 10, 255, 0, 0, 0, 1)");
    EXPECT_TRUE(fonts.empty());
    run("res.createSystemFont('g', 'Other', 10, 255, 0, 0, 0)");
    EXPECT_EQ(1u, fonts.size());
    // One colour component is missing here, so the argument count is enforced even for a new name.
    EXPECT_EQ("type error", failure("res.createSystemFont('h', 'Other', 10, 255, 0, 0)"));
}

TEST_F(LuaResourcesTest, TextThroughTheCurrentFont)
{
    run("res.createSystemFont('ui', 'Face', 10, 255, 0, 0, 0) res.useFont('ui')");
    ASSERT_EQ(1u, fonts.size());
    // Stays valid for the whole test, even past releaseFont, because the resources go on holding
    // the current font.
    RecordingFont* font = fonts[0];
    // Unlike drawSprite, which falls back to the pivot, text defaults to TOP and LEFT. A single
    // anchor argument may name either axis: 'RIGHT' changes only the horizontal one and 'BASELINE'
    // only the vertical one. As the text group 'nosuch' does not exist, the ID itself is drawn.
    const struct
    {
        const char* call;
        Anchor anchor;
    } cases[] = {
        {"res.drawString('nosuch', 'ID', 3, 4)", Anchor(Anchor::TOP, Anchor::LEFT)},
        {"res.drawString('nosuch', 'ID', 3, 4, 'RIGHT')", Anchor(Anchor::TOP, Anchor::RIGHT)},
        {"res.drawString('nosuch', 'ID', 3, 4, 'BASELINE')", Anchor(Anchor::BASELINE, Anchor::LEFT)},
        {"res.drawString('nosuch', 'ID', 3, 4, 'BOTTOM', 'HCENTER')", Anchor(Anchor::BOTTOM, Anchor::HCENTER)},
        {"res.drawString('nosuch', 'ID', 3, 4, nil, 'RIGHT')", Anchor(Anchor::TOP, Anchor::RIGHT)},
    };
    for (const auto& c : cases) {
        font->draws.clear();
        run(c.call);
        ASSERT_EQ(1u, font->draws.size()) << c.call;
        EXPECT_EQ("ID", font->draws[0].text);
        EXPECT_EQ(3.f, font->draws[0].x);
        EXPECT_EQ(4.f, font->draws[0].y);
        EXPECT_EQ(c.anchor, font->draws[0].anchor) << c.call;
    }
    EXPECT_EQ("5", result("r = res.getStringWidth('abcde')"));
    // The height is the 12 above the baseline plus the 4 below it that the factory gave the font,
    // so leading is not part of the 16.
    EXPECT_EQ("16 12 4 3 1", result("r = res.getFontHeight() .. ' ' .. res.getFontMaxAscending() .. ' ' .. "
                                    "res.getFontMaxDescending() .. ' ' .. res.getFontLeading() .. ' ' .. "
                                    "res.getFontTracking()"));
    run("res.releaseFont('ui')");
    EXPECT_EQ("16", result("r = res.getFontHeight()")) << "the current font is held";
}

TEST_F(LuaResourcesTest, SoundsByNameAndHandle)
{
    audiotest::Bytes wav = audiotest::toneWav(2205, 22050);
    // The clip is not part of the built content, so it is written before the script asks for it by
    // name.
    bundle.write("content/tone.wav", std::string(wav.begin(), wav.end()));
    run("res.createAudioOutput(2.9, 16, 22050) res.createAudio('tone.wav', 'tone')"
        "res.createAudio('tone.wav', 'whole', false)");
    ASSERT_NE(nullptr, res.getAudioOutput());
    // The channel count 2.9 is cut to 2. Two channels of 16 bits take 4 bytes a frame, so 2205
    // frames make 8820 bytes.
    EXPECT_EQ(2205 * 4, res.getAudioClip("whole")->dataSize());
    // An output that exists but has not been started gives -1, whereas a missing output throws. An
    // unknown clip name gives -1 as well, even once the output runs.
    EXPECT_EQ("-1", result("r = res.playAudio('tone')")) << "not started";
    EXPECT_EQ("-1", result("res.startAudioOutput() r = res.playAudio('nosuch')"));
    // isAudioPlaying takes either the returned handle or the clip name. Track 2.9 is cut to 2,
    // which the count on track 2 below confirms.
    EXPECT_EQ("true true", result("local h = res.playAudio('tone', 0.5, true, 2.9) "
                                  "r = tostring(res.isAudioPlaying(h)) .. ' ' .. tostring(res.isAudioPlaying('tone'))"));
    EXPECT_EQ(1, res.getAudioOutput()->getPlayingClipCount(2));
    EXPECT_EQ("false", result("res.stopAudio('tone') r = tostring(res.isAudioPlaying('tone'))"));
    EXPECT_EQ("false", result("res.playAudio('tone', 1, true) res.stopAllAudio() "
                              "r = tostring(res.isAudioPlaying('tone'))"));

    // The track number is cut on reading too, so 3.7 finds the volume set on track 3.
    EXPECT_EQ("0.25", result("res.setTrackVolume(0.25, 3) r = res.getTrackVolume(3.7)"));
    // Tracks run from 0 to 7, so 8 is the first number out of range.
    EXPECT_EQ("Track 8 out of bounds! Range [0-7]", failure("res.getTrackVolume(8)"));
    run("res.setMasterVolume(0.5)");
    // Script and C++ share one master volume, checked in both directions. 0.5 and 0.75 are exact
    // as floats, so plain equality holds.
    EXPECT_EQ(0.5f, lua.getMasterVolume());
    lua.setMasterVolume(0.75f);
    EXPECT_EQ(0.75f, res.getMasterVolume());

    // Names up to the first value that is neither a string nor a number;
    // names without a clip are skipped.
    run("res.createCompositeAudio('both', {'tone', 'nosuch', 'whole', 5, false, 'tone'})");
    // Of the six entries, 'nosuch' and 5, read as a name, have no clip and are skipped; false ends
    // the list, so the last 'tone' is not reached. That leaves 'tone' and 'whole'.
    const auto* both = dynamic_cast<audio::CompositeAudioClip*>(res.getAudioClip("both"));
    ASSERT_NE(nullptr, both);
    ASSERT_EQ(2u, both->parts().size());
    // The parts are the registered clips themselves, not copies, so the pointers must match.
    EXPECT_EQ(res.getAudioClip("tone"), both->parts()[0].get());
    EXPECT_EQ(res.getAudioClip("whole"), both->parts()[1].get());
    EXPECT_EQ("type error", failure("res.createCompositeAudio('x', 'tone')"));

    run("res.createAudioInput(1, 16, 22050) res.startAudioInput() res.stopAudioInput() res.stopAudioOutput()");
    // Stopping the input does not release it.
    EXPECT_NE(nullptr, res.getAudioInput());
}

} // namespace
