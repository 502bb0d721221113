#include "io/IOException.h"
#include "io/LoadingFile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using io::LoadingFile;

// Runs a loader of file that fails with message; returns the failure as it
// passed out, which keeps its type and its message.
io::IOException failLoading(const std::string& file, const std::string& message)
{
    try {
        LoadingFile::run(file, [&] { throw io::IOException(lang::Format(message)); });
    } catch (const io::IOException& e) {
        EXPECT_EQ(std::string(e.what()), message);
        return e;
    }
    ADD_FAILURE() << "nothing passed out of the loader";
    return io::IOException();
}

} // namespace

TEST(LoadingFile, AFailureCarriesTheFileOfItsLoader)
{
    EXPECT_EQ(LoadingFile::run("a.dat", [] { return 7; }), 7);
    EXPECT_EQ(LoadingFile::describe(failLoading("/content/a.dat", "Unexpected end of file in a.dat.")),
              "File being loaded: /content/a.dat");
    // A failure no loader saw carries nothing.
    EXPECT_EQ(LoadingFile::describe(lang::Exception(lang::Format("Script function x is not defined"))), "");

    // An outer loader names its own file.
    try {
        LoadingFile::run("/content/set.dat", [] {
            LoadingFile::run("/content/inner.dat", [] { throw io::IOException(lang::Format("Malformed ZQ4T file")); });
        });
        ADD_FAILURE() << "nothing passed out of the loader";
    } catch (const lang::Exception& e) {
        EXPECT_EQ(LoadingFile::describe(e), "File being loaded: /content/set.dat");
    }

    // A loader that names a detail of its own keeps it when its file's loader
    // names the failure again on the way out.
    try {
        LoadingFile::run("/content/set.dat", [] {
            io::IOException e(lang::Format("Sprite \"X\" not loaded"));
            LoadingFile::name(e, "/content/set.dat", "The sprite may be damaged in y.dat");
            throw e;
        });
    } catch (const lang::Exception& e) {
        EXPECT_EQ(LoadingFile::describe(e), "File being loaded: /content/set.dat\nThe sprite may be damaged in y.dat");
        // Copies keep it.
        const lang::Exception copy(e);
        EXPECT_EQ(LoadingFile::describe(copy), LoadingFile::describe(e));
    }
}

// A failure that was dealt with leaves nothing behind: a later one with the
// very same message, from no loader, names no file.
TEST(LoadingFile, AFailureDealtWithLeavesNothingForALaterOne)
{
    failLoading("/content/old.dat", "Failed to open x with errno 2");
    const io::IOException later(lang::Format("Failed to open x with errno 2"));
    EXPECT_EQ(LoadingFile::describe(later), "");
    EXPECT_EQ(LoadingFile::describe(failLoading("/content/new.dat", "Failed to open x with errno 2")),
              "File being loaded: /content/new.dat");
}

TEST(LoadingFile, AFileLeftOutIsNamedByTheFailureItCauses)
{
    lang::Exception e(lang::Format("Tried to get value blockTable from table, but type was NIL instead of TABLE"));
    LoadingFile::leftOut(e, "/content/scripts/blocks.lua",
                         "Failed to open /content/scripts/blocks.lua: it is a device, not a regular file");
    EXPECT_EQ(LoadingFile::describe(e), "Not loaded before this: /content/scripts/blocks.lua\nFailed to open "
                                        "/content/scripts/blocks.lua: it is a device, not a regular file");
    // Both, when a failure while loading also comes from a file left out.
    LoadingFile::name(e, "/content/images/a.dat");
    EXPECT_EQ(LoadingFile::describe(e), "File being loaded: /content/images/a.dat\nNot loaded before this: "
                                        "/content/scripts/blocks.lua\nFailed to open /content/scripts/blocks.lua: it "
                                        "is a device, not a regular file");
    lang::Exception bare(lang::Format("x"));
    LoadingFile::leftOut(bare, "/content/scripts/particles.lua", "");
    EXPECT_EQ(LoadingFile::describe(bare), "Not loaded before this: /content/scripts/particles.lua");
}
