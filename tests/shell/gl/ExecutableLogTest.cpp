// The game's log on standard output: each message is one line. Messages of
// the game's own carry no line end of theirs, so that none is followed by an
// empty line (those of its content and scripts may end in one: they keep it).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros break the headers above.
#include "GameProcess.h"

using namespace shelltest;

namespace
{

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

} // namespace

TEST(ExecutableLog, TheGamesOwnMessagesAreFollowedByNoEmptyLine)
{
    OwnXServer server;
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    GameProcess game("own-lines");
    std::filesystem::create_directories(game.dataFolder());
    // A save that does not decipher, a message of the saves; the display's
    // loss, one of the shell.
    std::ofstream(game.dataFolder() / "settings.lua", std::ios::binary) << "not a save at all, 32 bytes long";
    ASSERT_TRUE(game.start(server.display()));
    ASSERT_TRUE(game.waitForOutput("First frame presented")) << game.output();
    server.stop();
    EXPECT_EQ(0, game.exitStatus()) << game.output();

    const std::vector<std::string> log = lines(game.output());
    const char* const said[] = {
        "settings.lua does not decipher; kept as ",
        "First frame presented ",
        "The connection to the display was lost",
    };
    for (const char* message : said) {
        SCOPED_TRACE(message);
        bool found = false;
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].find(message) == std::string::npos)
                continue;
            found = true;
            if (i + 1 < log.size()) {
                EXPECT_FALSE(log[i + 1].empty()) << game.output();
            }
        }
        EXPECT_TRUE(found) << game.output();
    }
    // Every line of the shell's is its own.
    for (size_t i = 0; i + 1 < log.size(); ++i) {
        if (log[i].find("(Shell): ") != std::string::npos) {
            EXPECT_FALSE(log[i + 1].empty()) << log[i];
        }
    }
}
