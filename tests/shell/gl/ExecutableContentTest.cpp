// The game executable over a copy of its content with one file damaged or
// replaced by something that is not a plain file, or with no content folder
// at all: the start-up ends at once
// (never waiting on a named pipe, never reading a device without end) with
// the "Error while initializing" alert, or the first frame that needs what
// was left out ends with "Error!", and the alert names the file to blame and
// no file of an earlier failure that the game went on from.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros (None, Bool, Status) break the headers
// above.
#include "GameProcess.h"

namespace fs = std::filesystem;
using shelltest::GameProcess;
using shelltest::readFile;

namespace
{

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The file's bytes all zero, its size kept.
void zero(const fs::path& path) { writeFile(path, std::string(size_t(fs::file_size(path)), '\0')); }

// The file replaced by a named pipe, or by a link to target.
void pipeFor(const fs::path& path)
{
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}
void linkFor(const fs::path& path, const char* target)
{
    fs::remove(path);
    fs::create_symlink(target, path);
}

// One byte of the file changed where text first stands in it.
void damage(const fs::path& path, const std::string& text, size_t offset, char byte)
{
    std::string bytes = readFile(path);
    const size_t at = bytes.find(text);
    ASSERT_NE(at, std::string::npos) << text;
    bytes[at + offset] = byte;
    writeFile(path, bytes);
}

// The text of the alert the game showed last, or "".
std::string alertOf(const std::string& output, const std::string& title)
{
    const size_t at = output.rfind("\n" + title + ": ");
    return at == std::string::npos ? std::string() : output.substr(at + 1);
}

} // namespace

TEST(ExecutableContent, DamagedOrSpecialContentEndsTheStartUpNamingTheFile)
{
    const fs::path built = fs::path(TUMBLE_EXECUTABLE).parent_path() / "content";
    const fs::path root = fs::temp_directory_path() / ("tumble-content-copy-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // The game reads the content beside its executable: a copy of both.
    const fs::path executable = root / "tumble";
    fs::copy_file(TUMBLE_EXECUTABLE, executable);
    const fs::path content = root / "content";
    const fs::path data = content / "data";
    const std::string at = data.string() + "/";

    struct Case
    {
        const char* what;
        std::function<void()> damage;
        // Each is in the alert.
        std::vector<std::string> said;
        // None is.
        std::vector<std::string> unsaid = {};
        // A file left out at start-up may fail the game only in its frames.
        const char* title = "Error while initializing";
    };
    const std::string noContent = "The game's content folder " + content.string() +
                                  " is missing or not a folder: the game reads its content from the folder "
                                  "\"content\" beside its executable";
    const Case cases[] = {
        // The executable copied without its content, or a file in its place.
        {"no content folder", [&] { fs::remove_all(content); }, {noContent}},
        {"a file for the content folder",
         [&] {
             fs::remove_all(content);
             writeFile(content, "data");
         },
         {noContent}},
        {"a named pipe for a picture decoded ahead",
         [&] { pipeFor(data / "images/game.png"); },
         {"Failed to open " + at + "images/game.png: it is a named pipe, not a regular file",
          "File being loaded: " + at + "images/game.dat"}},
        {"a named pipe for a shader", [&] { pipeFor(data / "shaders/gl/2d-sprite.frag"); },
         {"Failed to open " + at + "shaders/gl/2d-sprite.frag: it is a named pipe, not a regular file"}},
        {"a link to a device for an included shader source",
         [&] { linkFor(data / "shaders/gl/2d-saturation.glsl", "/dev/zero"); },
         {"Failed to open " + at + "shaders/gl/2d-saturation.glsl: it is a device, not a regular file"}},
        {"a link to a device for a script table", [&] { linkFor(data / "scripts/blocks.lua", "/dev/zero"); },
         {"Not loaded before this: " + at + "scripts/blocks.lua",
          "Failed to open " + at + "scripts/blocks.lua: it is a device, not a regular file"}},
        // Left out at start-up (logged), the particle table fails the first
        // frame that asks for particles.
        {"no particle table", [&] { fs::remove(data / "scripts/particles.lua"); },
         {"Tried to get value particleTable from table, but type was NIL instead of TABLE",
          "Not loaded before this: " + at + "scripts/particles.lua",
          "Failed to open " + at + "scripts/particles.lua with errno 2"},
         {},
         "Error!"},
        {"zeros in the particle table", [&] { zero(data / "scripts/particles.lua"); },
         {"Tried to get value particleTable from table, but type was NIL instead of TABLE",
          "Not loaded before this: " + at + "scripts/particles.lua", "Failed to decipher " + at + "scripts/particles.lua"},
         {},
         "Error!"},
        // The star table is left out first, and the game goes on without it:
        // the failure that follows is not its doing.
        {"zeros in the star table, then no game script",
         [&] {
             zero(data / "scripts/starLimits.lua");
             fs::remove(data / "common/scripts/game/gamelogic.lua");
         },
         {"Script function createStartUpAssets is not defined",
          "Not loaded before this: " + at + "common/scripts/game/gamelogic.lua"},
         {"starLimits"}},
        {"zeros in the star table, then a shader that does not compile",
         [&] {
             zero(data / "scripts/starLimits.lua");
             damage(data / "shaders/gl/2d-saturation.glsl", "return mix", 8, 'I');
         },
         {"Failed to compile fragment shader: data/shaders/gl/2d-sprite.frag"},
         {"starLimits", "Not loaded before this"}},
        {"a link to a device for the game script",
         [&] { linkFor(data / "common/scripts/game/gamelogic.lua", "/dev/zero"); },
         {"Not loaded before this: " + at + "common/scripts/game/gamelogic.lua",
          "Failed to open " + at + "common/scripts/game/gamelogic.lua: it is a device, not a regular file"}},
        {"a sheet larger than a resource file may be",
         [&] { fs::resize_file(data / "images/blocks.dat", uintmax_t(17) << 20); },
         {at + "images/blocks.dat holds more than 16777216 bytes", "File being loaded: " + at + "images/blocks.dat"}},
        {"zeros in the texts", [&] { zero(data / "TEXTS_BASIC"); },
         {"Trying to load TextGroup for language not present in data file. Language: \"en_EN\"",
          "File being loaded: " + at + "TEXTS_BASIC"}},
        {"zeros in the basic font", [&] { zero(data / "FONT_BASIC"); },
         {"Failed to open " + at + " with errno 21", "File being loaded: " + at + "FONT_BASIC"}},
        {"zeros in the big font", [&] { zero(data / "FONT_BIG"); },
         {"Failed to open " + at + " with errno 21", "File being loaded: " + at + "FONT_BIG"}},
        {"zeros in a sheet", [&] { zero(data / "images/blocks.dat"); },
         {"Failed to open " + at + "images/ with errno 21", "File being loaded: " + at + "images/blocks.dat"}},
        {"a typing error in an included shader source",
         [&] { damage(data / "shaders/gl/2d-saturation.glsl", "return mix", 8, 'I'); },
         {"Failed to compile fragment shader: data/shaders/gl/2d-sprite.frag",
          " of data/shaders/gl/2d-saturation.glsl"}},
        {"zeros in an included shader source", [&] { zero(data / "shaders/gl/2d-saturation.glsl"); },
         {"Failed to compile fragment shader: data/shaders/gl/2d-sprite.frag",
          "A zero byte ends the text on line 1 of data/shaders/gl/2d-saturation.glsl"}},
        // The sheet's sprite name is damaged; the set that uses it fails.
        {"a damaged sprite name in a sheet", [&] { damage(data / "images/game.dat", "LAUNCHER", 1, '@'); },
         {"Sprite \"LAUNCHER\" not loaded while loading " + at + "images/composites.dat",
          "The sprite may be damaged in " + at + "images/game.dat, which has \"L@UNCHER\" instead"}},
        // A zero byte in a name read from a file does not cut the message.
        {"a zero byte in a composite's part name",
         [&] { damage(data / "images/composites.dat", "BUTTON_ROUND", 8, '\0'); },
         {"Sprite \"BUTTON_R\\x00UND\" not loaded while loading " + at + "images/composites.dat",
          "File being loaded: " + at + "images/composites.dat"}},
    };
    // A display of the test's own: the rows that fail in the frames need the
    // game to keep the focus, which another client of a shared display takes.
    shelltest::OwnXServer server;
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(content);
        fs::copy(built, content, fs::copy_options::recursive);
        c.damage();

        GameProcess game("damaged-content");
        game.setExecutable(executable);
        ASSERT_TRUE(game.start(server.display()));
        // A start-up that waited on a pipe or read without end would not end.
        const int exitCode = game.exitStatus(std::chrono::seconds(120));
        const std::string output = game.output();
        EXPECT_EQ(exitCode, 1) << output;
        const std::string alert = alertOf(output, c.title);
        if (alert.empty()) {
            ADD_FAILURE() << "no alert in:\n" << output;
            continue;
        }
        for (const std::string& part : c.said)
            EXPECT_NE(alert.find(part), std::string::npos) << part << "\nin:\n" << alert;
        for (const std::string& part : c.unsaid)
            EXPECT_EQ(alert.find(part), std::string::npos) << part << "\nin:\n" << alert;
    }
    fs::remove_all(root);
}
