// A damaged content file of each kind, loaded through the resource manager as
// the game's start-up does: the failure names the file, whatever part of it is
// damaged, with the reader's own message text.

#include "GameTestSupport.h"
#include "TextFixtures.h"

#include "audio/AudioOutput.h"
#include "audio/WavWriter.h"
#include "game/Resources.h"
#include "io/LoadingFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace gametest;

namespace
{

// Each test gets a fresh bundle folder, graphics context and manager. The manager holds a pointer
// to the context, so the context is declared first: it is built before the manager and destroyed
// after it.
class ContentErrorsTest : public ::testing::Test
{
protected:
    Bundle bundle;
    SheetContext context;
    game::Resources res{&context};

    // The driver variable is set before the audio output is created, because the sound library
    // reads it when it opens a device. The last argument, 0, keeps a value already set in the
    // environment.
    void SetUp() override
    {
        // The silent back end: no sound device is needed.
        setenv("ALSOFT_DRIVERS", "null", 0);
        std::filesystem::create_directories(bundle.file("data/images"));
        // The sheets built below name this image relative to their own folder, so it has to be in
        // place before a sheet loads.
        bundle.write("data/images/ui.png", "64 32");
        // Names passed to the manager are resolved under this folder: "images/ui.dat" is loaded as
        // "data/images/ui.dat".
        res.setPath("data");
        res.createAudioOutput(audio::AudioConfiguration{1, 16, 22050});
    }
};

// Copies by range, so zero bytes in the sound data survive, and the result can be cut and joined
// with substr and +.
std::string wavText(const audiotest::Bytes& wav) { return std::string(wav.begin(), wav.end()); }

} // namespace

// One manager serves all the cases in turn, so a failed load must leave it usable for the next
// one.
TEST_F(ContentErrorsTest, EveryDamagedContentFileIsNamedInItsFailure)
{
    using audiotest::Chunk;
    using audiotest::fmtBody;
    using audiotest::makeWav;
    // An intact mono, 16-bit, 22050 Hz sound that some cases damage: "JUNK" replaces its first
    // four bytes, and keeping 10 bytes ends it inside the 12 that the reader asks for first.
    const std::string pcm = wavText(makeWav({{"fmt ", fmtBody(1, 1, 22050, 16)}, {"data", audiotest::pattern(8)}}));
    struct Case
    {
        const char* what;
        // The file under the data folder and its bytes.
        std::string file;
        std::string bytes;
        std::function<void(game::Resources&)> load;
        // The message, with the file as the manager resolved it ("data/...") or
        // as the bundle opened it (the full path) in place of {file} and {path}.
        std::string expected;
    };
    const auto text = [](const Bytes& b) { return std::string(b.bytes.begin(), b.bytes.end()); };
    const auto sheet = [](game::Resources& r) { r.createSpriteSheet("images/ui.dat", false); };
    const auto font = [](game::Resources& r) { r.createBitmapFont("FONT_BASIC", false); };
    // The last argument of createAudio chooses between loading the whole sound and streaming it.
    // The not-RIFF case runs both ways and expects the same message.
    const auto whole = [](game::Resources& r) { r.createAudio("audio/click.wav", "click", false); };
    const auto streamed = [](game::Resources& r) { r.createAudio("audio/click.wav", "click", true); };
    // Most cases promise more than they hold. The headerless sheet gives its image name a length
    // of 9 but has four bytes of it, "ui.p", and the font announces 9 glyphs with none following,
    // so both reach the end of the file. A negative length is reported as invalid UTF-8 instead.
    const Case cases[] = {
        {"sheet: a negative name length", "images/ui.dat",
            text(Bytes::container(Bytes().chunk("SPRT", Bytes().i16(1).utf("ui.png").i16(1).i16(-32768)))), sheet,
            "Invalid UTF-8 data in {file}."},
        {"sheet: records that run out", "images/ui.dat",
            text(Bytes::container(Bytes().chunk("SPRT", Bytes().i16(1).utf("ui.png").i16(4).utf("BUTTON").i16(0)))),
            sheet, "Unexpected end of file in {file}."},
        {"headerless sheet cut in its image name", "images/ui.dat", text(Bytes().i16(9).u8('u').u8('i').u8('.').u8('p')),
            sheet,
            "Unexpected end of file in {file}."},
        {"sheet: a size field beyond the file", "images/ui.dat", text(Bytes().tag("ZQ4T").i32(99)), sheet,
            "Malformed ZQ4T file: {file}"},
        {"bitmap font: glyphs that run out", "FONT_BASIC",
            text(Bytes::container(Bytes().chunk("FONT", Bytes().i16(1).utf("images/ui.png").i16(0).i16(0).i16(9)))),
            font, "Unexpected end of file in {file}."},
        {"bitmap font: a negative image name length", "FONT_BASIC", text(Bytes().i16(-1).i16(0)), font,
            "Invalid UTF-8 data in {file}."},
        {"composite set: parts that run out", "images/composites.dat",
            text(Bytes::container(Bytes().chunk("COMP", Bytes().i16(1).i16(1).utf("DOOR").i16(3)))),
            [](game::Resources& r) { r.createCompoSpriteSet("images/composites.dat", false); },
            "Unexpected end of file in {path}."},
        {"texts: locale codes that run out", "TEXTS_BASIC",
            text(Bytes::container(textChunk(Bytes().chunk("LDAT", Bytes().i16(2).utf("en_EN"))))),
            [](game::Resources& r) { r.createTextGroupSet("TEXTS_BASIC", false); },
            "Unexpected end of file in {file}."},
        {"WAV: not RIFF", "audio/click.wav", "JUNK" + pcm.substr(4), whole,
            "{file}: Only RIFF/WAVE sounds are currently supported"},
        {"WAV: not RIFF, streamed", "audio/click.wav", "JUNK" + pcm.substr(4), streamed,
            "{file}: Only RIFF/WAVE sounds are currently supported"},
        {"WAV: not PCM", "audio/click.wav",
            wavText(makeWav({{"fmt ", fmtBody(3, 1, 22050, 32)}, {"data", audiotest::pattern(8)}})), whole,
            "{file}: WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3"},
        {"WAV: data before fmt", "audio/click.wav",
            wavText(makeWav({{"data", audiotest::pattern(8)}, {"fmt ", fmtBody(1, 1, 22050, 16)}})), streamed,
            "{file}: Missing fmt chunk before data chunk in wav file"},
        {"WAV: cut inside its header", "audio/click.wav", pcm.substr(0, 10), whole,
            "Failed to read 12 bytes from {path}"},
        {"MP3: no frame", "audio/click.mp3", std::string(64, '\0'),
            [](game::Resources& r) { r.createAudio("audio/click.mp3", "click", false); },
            "Failed to read MP3 header while reading {path}"},
    };
    for (const Case& c : cases) {
        // Creates folders that SetUp did not, such as data/audio. A folder that already exists is
        // no error.
        std::filesystem::create_directories(std::filesystem::path(bundle.file("data/" + c.file)).parent_path());
        bundle.write("data/" + c.file, c.bytes);
        std::string expected = c.expected;
        // Replaces the first occurrence of the key, so a message can hold each placeholder once.
        const auto put = [&expected](const std::string& key, const std::string& value) {
            const size_t at = expected.find(key);
            // A message normally has just one of the two placeholders. Without this test, replace
            // would throw for the missing one.
            if (at != std::string::npos)
                expected.replace(at, key.size(), value);
        };
        put("{file}", "data/" + c.file);
        put("{path}", bundle.file("data/" + c.file));
        EXPECT_EQ(expected, messageOf([&] { c.load(res); })) << c.what;
        // Removed so that no later case can load a file left by an earlier one.
        std::filesystem::remove(bundle.file("data/" + c.file));
    }
}

namespace
{

// A sheet of the image ui.png with 10 x 10 sprites of these names.
std::string sheetWith(const std::vector<std::string>& names)
{
    Bytes body;
    // The count comes from the list, so the sheet is well formed and any damage lies in the names
    // alone.
    body.i16(1).utf("ui.png").i16(int(names.size()));
    for (const std::string& name : names)
        body.utf(name).i16(0).i16(0).i16(10).i16(10).i16(0).i16(0);
    const Bytes file = Bytes::container(Bytes().chunk("SPRT", body));
    return std::string(file.bytes.begin(), file.bytes.end());
}

// A composite set with one composite of these parts.
std::string compositesWith(const std::vector<std::string>& parts)
{
    Bytes body;
    // One composite, DOOR, followed by the number of its parts. Each part is then a name and two
    // zero offsets.
    body.i16(1).i16(1).utf("DOOR").i16(int(parts.size()));
    for (const std::string& part : parts)
        body.utf(part).i16(0).i16(0);
    const Bytes file = Bytes::container(Bytes().chunk("COMP", body));
    return std::string(file.bytes.begin(), file.bytes.end());
}

} // namespace

// The failure keeps its reader's message, and the report that shows it (the
// start-up alert) names the file that was being loaded: zeros in a font or a
// sheet make an empty image name, which fails naming a folder only.
TEST_F(ContentErrorsTest, TheReportOfAFailureNamesTheFileBeingLoaded)
{
    const std::string data = bundle.file("data");
    // "BUTTPN" is one letter away from the "BUTTON" that a composite below asks for, which lets
    // the report point at this sheet. "FRAME" is intact, so that part is found.
    bundle.write("data/images/ui.dat", sheetWith({"BUTTPN", "FRAME"}));
    struct Case
    {
        const char* what;
        std::string file, bytes;
        std::function<void(game::Resources&)> load;
        // The message is the exception's own text. The report is what LoadingFile adds for the
        // same exception.
        std::string message, report;
    };
    // A zero length reads as an empty image name, so the path ends at the folder, and opening a
    // folder fails with EISDIR, which is 21 on Linux. In the last case the explicit length 7 keeps
    // the bytes after the embedded zero.
    const Case cases[] = {
        {"zeros in a font", "FONT_BASIC", std::string(2368, '\0'),
            [](game::Resources& r) { r.createBitmapFont("FONT_BASIC", false); },
            "Failed to open " + data + "/ with errno 21 (" + std::strerror(EISDIR) + ")",
            "File being loaded: " + data + "/FONT_BASIC"},
        {"zeros in a sheet", "images/blocks.dat", std::string(824, '\0'),
            [](game::Resources& r) { r.createSpriteSheet("images/blocks.dat", false); },
            "Failed to open " + data + "/images/ with errno 21 (" + std::strerror(EISDIR) + ")",
            "File being loaded: " + data + "/images/blocks.dat"},
        {"zeros in the texts", "TEXTS_BASIC", std::string(2408, '\0'),
            [](game::Resources& r) {
                r.createTextGroupSet("TEXTS_BASIC", false);
                // Zeroed texts load as a set without languages, so the failure comes from this
                // second call. The report must still name the file.
                r.loadLocale("TEXTS_BASIC", "en_EN");
            },
            "Trying to load TextGroup for language not present in data file. Language: \"en_EN\"",
            "File being loaded: " + data + "/TEXTS_BASIC"},
        // The part's name was damaged in the sheet that holds it.
        {"a damaged sprite name", "images/composites.dat", compositesWith({"FRAME", "BUTTON"}),
            [](game::Resources& r) { r.createCompoSpriteSet("images/composites.dat", false); },
            "Sprite \"BUTTON\" not loaded while loading " + data + "/images/composites.dat",
            "File being loaded: " + data + "/images/composites.dat\nThe sprite may be damaged in " + data +
                "/images/ui.dat, which has \"BUTTPN\" instead"},
        // The part's own name is plainly damaged: all of it is shown.
        {"a part's name with a zero byte", "images/composites.dat",
            compositesWith({"FRAME", std::string("BUTT\0N\x01", 7)}),
            [](game::Resources& r) { r.createCompoSpriteSet("images/composites.dat", false); },
            "Sprite \"BUTT\\x00N\\x01\" not loaded while loading " + data + "/images/composites.dat",
            "File being loaded: " + data + "/images/composites.dat"},
    };
    // Composites look their parts up among the sprites already loaded, so the sheet has to be
    // loaded before the loop.
    res.createSpriteSheet("images/ui.dat", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bundle.write("data/" + c.file, c.bytes);
        // If the load does not throw, this text stays and the message comparison fails.
        lang::Exception failure(lang::Format("no exception"));
        try {
            c.load(res);
        } catch (const lang::Exception& e) {
            // The copy outlives the handler, so the report below has to work from a copied
            // exception after the catch has ended.
            failure = e;
        }
        EXPECT_EQ(failure.getMessage().format(), c.message);
        // The description belongs to the exception passed in, not simply to the last file loaded:
        // the unrelated exception after the loop gets an empty one.
        EXPECT_EQ(io::LoadingFile::describe(failure), c.report);
    }
    // A failure of something else, after those, names none of them.
    EXPECT_EQ(io::LoadingFile::describe(lang::Exception(lang::Format("a failure of something else"))), "");
}
