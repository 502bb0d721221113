#include "io/IOException.h"
#include "io/LoadingFile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using io::LoadingFile;

class LoadingFileTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadingFile::clear(); }
    void TearDown() override { LoadingFile::clear(); }

    // Runs a loader of file that fails with message; the failure passes out
    // as it was thrown.
    static void failLoading(const std::string& file, const std::string& message)
    {
        try {
            LoadingFile::run(file, [&] { throw io::IOException(lang::Format(message)); });
        } catch (const io::IOException& e) {
            EXPECT_EQ(std::string(e.what()), message);
            return;
        }
        ADD_FAILURE() << "nothing passed out of the loader";
    }
};

} // namespace

TEST_F(LoadingFileTest, AFailureIsMatchedToItsFileByItsMessage)
{
    EXPECT_EQ(LoadingFile::run("a.dat", [] { return 7; }), 7);
    failLoading("/content/a.dat", "Unexpected end of file in a.dat.");
    failLoading("/content/b.dat", "Malformed ZQ4T file: b.dat");
    EXPECT_EQ(LoadingFile::describe("Unexpected end of file in a.dat."), "File being loaded: /content/a.dat");
    EXPECT_EQ(LoadingFile::describe("Error: Malformed ZQ4T file: b.dat\n"), "File being loaded: /content/b.dat");
    EXPECT_EQ(LoadingFile::describe("Script function createStartUpAssets is not defined"), "");
    EXPECT_EQ(LoadingFile::describe(""), "");

    // The same message from another file later: the later file is meant.
    failLoading("/content/c.dat", "Unexpected end of file in a.dat.");
    EXPECT_EQ(LoadingFile::describe("Unexpected end of file in a.dat."), "File being loaded: /content/c.dat");

    // A loader that notes a detail of its own keeps it when its file's
    // loader notes the failure again on the way out.
    LoadingFile::note("Sprite \"X\" not loaded", "/content/set.dat", "The sprite may be damaged in y.dat");
    LoadingFile::note("Sprite \"X\" not loaded", "/content/set.dat");
    EXPECT_EQ(LoadingFile::describe("Sprite \"X\" not loaded"),
              "File being loaded: /content/set.dat\nThe sprite may be damaged in y.dat");

    // Only the latest notes are kept.
    for (int i = 0; i < 100; ++i)
        LoadingFile::note("failure " + std::to_string(i) + ".", "f" + std::to_string(i));
    EXPECT_EQ(LoadingFile::describe("failure 99."), "File being loaded: f99");
    EXPECT_EQ(LoadingFile::describe("failure 0."), "");

    LoadingFile::clear();
    EXPECT_EQ(LoadingFile::describe("failure 99."), "");
}

TEST_F(LoadingFileTest, FilesLeftOutAreListedUntilCleared)
{
    EXPECT_EQ(LoadingFile::dropped(), "");
    LoadingFile::noteDropped("/content/scripts/blocks.lua", "Failed to open /content/scripts/blocks.lua: it is a "
                                                            "device, not a regular file");
    LoadingFile::noteDropped("/content/scripts/particles.lua", "");
    EXPECT_EQ(LoadingFile::dropped(), "Not loaded before this: /content/scripts/blocks.lua\nFailed to open "
                                      "/content/scripts/blocks.lua: it is a device, not a regular file\nNot loaded "
                                      "before this: /content/scripts/particles.lua");
    LoadingFile::clear();
    EXPECT_EQ(LoadingFile::dropped(), "");
}
