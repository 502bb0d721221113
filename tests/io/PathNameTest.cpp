/*
 * Checks how a path is folded, split into parts, joined and bounded in length, and how a file
 * format is guessed from a name. Most tests walk a table of inputs with the exact text expected,
 * so a new rule usually means a new row. The splitting and copying tests share one comparison of
 * all five parts. The length tests build paths on both sides of the capacity limit, then hold the
 * predicate to what the constructors really do.
 */
#include "io/FileFormat.h"
#include "io/IOException.h"
#include "io/PathName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using io::PathName;

// The field order is the order of the braces in the tables below: whole path, drive, folder, base
// name, extension. All are strings, so swapping two fields would still compile and quietly misread
// each row.
struct Parts
{
    std::string path, drive, folder, basename, extension;
};

// Each part is turned into a std::string first, so characters are compared and not addresses. The
// label is printed on failure and tells which table row or copy was wrong.
void expectParts(const PathName& p, const Parts& want, const std::string& label)
{
    EXPECT_EQ(std::string(p.path), want.path) << label;
    EXPECT_EQ(std::string(p.drive), want.drive) << label;
    EXPECT_EQ(std::string(p.folder), want.folder) << label;
    EXPECT_EQ(std::string(p.basename), want.basename) << label;
    EXPECT_EQ(std::string(p.extension), want.extension) << label;
}

// Folding comes before splitting: "a/b/../c.txt" becomes "a/c.txt", and only then yields folder
// "a/", base name "c" and extension ".txt". The extension starts at the last dot of the last
// component, so "archive.tar.gz" gives ".gz".
TEST(PathName, FoldAndSplitTable)
{
    struct Case
    {
        const char* in;
        Parts out;
    };
    // Folding has limits that these rows pin down. A final "." or ".." with no slash after it
    // stays, as in "a/..". After a leading ".." that nothing can cancel, later dots stay too:
    // "../x/./y" is unchanged, while "a/../../x" folds to "../x".
    const Case cases[] = {
        {"C:\\data\\x.png", {"C:/data/x.png", "C:", "/data/", "x", ".png"}},
        {"a/./b.txt", {"a/b.txt", "", "a/", "b", ".txt"}},
        {"./a", {"a", "", "", "a", ""}},
        // Slashes after a "./" go with it: the path stays relative.
        {".//a", {"a", "", "", "a", ""}},
        {".//", {"", "", "", "", ""}},
        {".///a/b", {"a/b", "", "a/", "b", ""}},
        {"a/.//b", {"a/b", "", "a/", "b", ""}},
        {"/.//a", {"/a", "", "/", "a", ""}},
        {"a/b/../c.txt", {"a/c.txt", "", "a/", "c", ".txt"}},
        {"a/b/../../c", {"c", "", "", "c", ""}},
        {"/a/../b", {"/b", "", "/", "b", ""}},
        {"x/./y/./z", {"x/y/z", "", "x/y/", "z", ""}},
        {"../x/./y", {"../x/./y", "", "../x/./", "y", ""}},
        {"a/..", {"a/..", "", "a/", ".", "."}},
        {"a/.", {"a/.", "", "a/", "", "."}},
        {"a/../../x", {"../x", "", "../", "x", ""}},
        {"archive.tar.gz", {"archive.tar.gz", "", "", "archive.tar", ".gz"}},
        {".hidden", {".hidden", "", "", "", ".hidden"}},
        {"dir/", {"dir/", "", "dir/", "", ""}},
        {"", {"", "", "", "", ""}},
        // Names that merely contain dots are not folded.
        {"data/img/x..y.png", {"data/img/x..y.png", "", "data/img/", "x..y", ".png"}},
        {"a/b./c", {"a/b./c", "", "a/b./", "c", ""}},
        {"a/..b/c", {"a/..b/c", "", "a/..b/", "c", ""}},
        {"a/.../c", {"a/.../c", "", "a/.../", "c", ""}},
        {"a/b../c", {"a/b../c", "", "a/b../", "c", ""}},
        // A ".." cannot cancel the root or a drive.
        {"/../x", {"/../x", "", "/../", "x", ""}},
        {"C:/../x", {"C:/../x", "C:", "/../", "x", ""}},
        {"a/./../b", {"b", "", "", "b", ""}},
        {"a\\b\\..\\c.d", {"a/c.d", "", "a/", "c", ".d"}},
    };
    for (const auto& c : cases)
        expectParts(PathName(c.in), c.out, c.in);
}

// Joining puts exactly one slash at the seam, whether neither, one or the other side brings it,
// and folds across it: "a/b" with "../c" gives "a/c".
TEST(PathName, Joins)
{
    struct Case
    {
        const char* base;
        const char* relative;
        const char* path;
    };
    // The edges are an empty base, which leaves "/x" absolute, a base of ".", which vanishes, and
    // an empty relative part, which still adds the slash and gives "root/".
    const Case cases[] = {
        {"root", "/x.png", "root/x.png"}, {"root/", "x", "root/x"},   {"", "/x", "/x"},
        {"root", "\\x", "root/x"},        {".", "data/x", "data/x"},  {"root", "", "root/"},
        {"a/b", "../c", "a/c"},           {"/app/Resources", "levels/a.lua", "/app/Resources/levels/a.lua"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(PathName(c.base, c.relative).path, c.path) << c.base << " + " << c.relative;
        // The overloads for strings and for ready-made path names must agree with the one for C
        // strings, although the last form folds both sides before they are joined.
        EXPECT_STREQ(PathName(std::string(c.base), std::string(c.relative)).path, c.path);
        EXPECT_STREQ(PathName(PathName(c.base), PathName(c.relative)).path, c.path);
    }
}

TEST(PathName, ParentAndFilename)
{
    struct Case
    {
        const char* in;
        const char* parent;
    };
    // The parent loses its trailing slash, and a path that ends in one loses its last folder:
    // "a/b/" gives "a". The parent of "/a" is empty, not "/".
    const Case cases[] = {{"a/b/c.png", "a/b"}, {"a/b/", "a"}, {"/a", ""}, {"file", ""}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(PathName(c.in).parent().path, c.parent) << c.in;
    EXPECT_EQ(PathName("C:\\data\\x.png").filename(), "x.png");
    EXPECT_EQ(PathName("dir/").filename(), "");
}

TEST(PathName, CopiesAreIndependent)
{
    auto original = std::make_unique<PathName>("C:/some/folder/file.ext");
    PathName copy(*original);
    PathName assigned;
    assigned = *original;
    // The original is destroyed before the copies are read, so a copy whose parts still pointed
    // into the original's storage would be reading freed memory here.
    original.reset();
    const Parts want{"C:/some/folder/file.ext", "C:", "/some/folder/", "file", ".ext"};
    expectParts(copy, want, "copy");
    expectParts(assigned, want, "assigned");
    // Self-assignment must leave all parts as they were, even if assignment rebuilds them from the
    // source.
    assigned = assigned;
    expectParts(assigned, want, "self-assigned");
}

TEST(PathName, CapacityBoundary)
{
    // folder "d/", a base name and ".png": 2P + 6 bytes for P characters.
    auto pathOf = [](int length) { return "d/" + std::string(size_t(length - 6), 'n') + ".png"; };
    // 247 characters are 6 fixed ones and 241 times "n". By the formula above they need 2 * 247 +
    // 6 = 500 bytes, which fits; one character more needs 502, the figure in the message.
    const std::string fits = pathOf(247);
    ASSERT_EQ(fits.size(), 247u);
    EXPECT_EQ(std::string(PathName(fits).path), fits);
    const std::string tooLong = pathOf(248);
    try {
        PathName p(tooLong);
        FAIL() << "no exception";
    } catch (const io::IOException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Path name buffer overflow, 502 bytes. Initial path name was \"" + tooLong + "\".");
    }
    // A path that does not fit at all is reported with empty quotes.
    try {
        PathName p(std::string(600, 'x'));
        FAIL() << "no exception";
    } catch (const io::IOException& e) {
        EXPECT_STREQ(e.what(), "Path name buffer overflow, 603 bytes. Initial path name was \"\".");
    }
}

// fits answers as the constructors do, without their exception (each
// exception logs itself as it is made).
TEST(PathName, FitsTellsWhetherTheConstructorsWouldThrow)
{
    const auto pathOf = [](int length) { return "d/" + std::string(size_t(length - 6), 'n') + ".png"; };
    // A null relative selects the constructor with one argument, any other the joining one. The
    // path name lives only inside the try, as just the exception matters.
    const auto throws = [](const std::string& base, const std::string* relative) {
        try {
            if (relative)
                PathName joined(base, *relative);
            else
                PathName alone(base);
            return false;
        } catch (const io::IOException&) {
            return true;
        }
    };
    const std::string none;
    const std::string shortName = "x.lua";
    const std::string longName = std::string(240, 'r');
    const struct
    {
        std::string base;
        const std::string* relative;
    } cases[] = {
        {pathOf(247), nullptr},           {pathOf(248), nullptr},          {std::string(600, 'x'), nullptr},
        {"", nullptr},                    {std::string(200, 'b'), &shortName}, {std::string(200, 'b'), &longName},
        {std::string(245, 'b'), &none},   {std::string(250, 'b'), &none},  {"C:/a/../b", &shortName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.size());
        const bool fits = c.relative ? PathName::fits(c.base, *c.relative) : PathName::fits(c.base);
        // The constructors themselves supply the expected answer, so a change of capacity needs no
        // new numbers in this loop. The two fixed checks after it make sure that both answers
        // really occur.
        EXPECT_EQ(!throws(c.base, c.relative), fits);
    }
    EXPECT_TRUE(PathName::fits(pathOf(247)));
    EXPECT_FALSE(PathName::fits(pathOf(248)));
}

TEST(FileFormat, GuessAndName)
{
    struct Case
    {
        const char* name;
        int format;
    };
    // Case does not matter, and only a dot in the last component counts, so "a.b/c" has no
    // extension. Missing, empty and unrecognised extensions all give 0. The plain integers pin the
    // enumerators' values, so reordering them fails here.
    const Case cases[] = {
        {"shot.png", 6}, {"PHOTO.Jpeg", 3}, {"music.mp3", 13}, {"x.tiff", 10}, {"x.TIF", 10}, {"README", 0},
        {"a.b/c", 0},    {"name.", 0},      {"x.bin", 0},      {"a.raw", 15},  {"x.unknown", 0}, {"t.tga", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(io::guessFileFormat(c.name)), c.format) << c.name;
    EXPECT_STREQ(io::toString(io::JPG), "JPG");
    EXPECT_STREQ(io::toString(io::UNKNOWN), "UNKNOWN");
    EXPECT_STREQ(io::toString(io::RAW), "RAW");
    // A value outside the named enumerators must still give a usable string.
    EXPECT_STREQ(io::toString(static_cast<io::FileFormat>(99)), "UNKNOWN");
}

} // namespace
