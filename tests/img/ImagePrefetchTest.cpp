#include "ImageFixtures.h"

#include "img/ImagePrefetch.h"
#include "io/detail.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace imgtest;

namespace
{

// A bundle root of its own with a 2 x 1 RGB picture, a file that is no
// picture and one that is cut short; the old root comes back at the end.
class ImagePrefetchTest : public ::testing::Test
{
protected:
    std::filesystem::path root;
    std::string oldRoot;
    Bytes picture;

    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() /
               ("prefetch-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "images");
        PngLayout layout;
        layout.width = 2;
        layout.height = 1;
        layout.rows = {{10, 20, 30, 40, 50, 60}};
        picture = makePng(layout);
        write("images/a.png", picture);
        write("images/text.png", Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g'});
        write("images/short.png", Bytes(picture.begin(), picture.begin() + long(picture.size() / 2)));
        oldRoot = io::detail::bundlePath();
        io::detail::setBundlePath(root.string());
    }

    void TearDown() override
    {
        img::ImagePrefetch::finish();
        io::detail::setBundlePath(oldRoot);
        std::filesystem::remove_all(root);
    }

    void write(const std::string& name, const Bytes& bytes)
    {
        std::ofstream out(root / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

} // namespace

// What was asked for comes decoded, once; what failed to decode, was not
// asked for or was taken already is not there (the caller reads it itself).
TEST_F(ImagePrefetchTest, GivesEachAskedPictureDecodedOnce)
{
    img::ImagePrefetch::start({"images/text.png", "images/missing.png", "images/a.png", "images/short.png"});
    std::unique_ptr<img::ImageReader> reader = img::ImagePrefetch::take("images/a.png");
    ASSERT_NE(nullptr, reader);
    const Picture decoded = readNext(*reader);
    ASSERT_EQ(2, decoded.width);
    ASSERT_EQ(1, decoded.height);
    EXPECT_EQ(rgba(10, 20, 30), decoded.at(0, 0));
    EXPECT_EQ(rgba(40, 50, 60), decoded.at(1, 0));
    EXPECT_EQ(decode(picture, io::PNG).pixels, decoded.pixels);

    struct Case
    {
        const char* path;
        const char* why;
    };
    for (const Case& c : {Case{"images/a.png", "taken"}, Case{"images/text.png", "no picture"},
                          Case{"images/missing.png", "no file"}, Case{"images/short.png", "cut short"},
                          Case{"images/b.png", "not asked for"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(nullptr, img::ImagePrefetch::take(c.path));
    }
}

TEST_F(ImagePrefetchTest, FinishDropsWhatWasNotTaken)
{
    img::ImagePrefetch::start({"images/a.png"});
    img::ImagePrefetch::finish();
    EXPECT_EQ(nullptr, img::ImagePrefetch::take("images/a.png"));
    // And a new start asks anew.
    img::ImagePrefetch::start({"images/a.png"});
    EXPECT_NE(nullptr, img::ImagePrefetch::take("images/a.png"));
}
