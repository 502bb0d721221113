// What the sprite-image members refuse, over the fake context (which makes no
// images); the pixels they make are checked on both OpenGL back ends
// (SpriteImagesGLScene.h).

#include "HostFixture.h"

#include "game/Resources.h"
#include "game/SpriteSheet.h"

#include <cstdint>
#include <vector>

using hosttest::HostTest;
using hosttest::LogRecorder;

namespace
{

class SpriteImagesTest : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        start();
    }

    // The comparison is on the whole message, so the newline at the end of the expected text has
    // to be there as well; a line that merely contains the text is not counted.
    int errorLines(const LogRecorder& log, const std::string& text) const
    {
        int n = 0;
        // The && binds tighter than the ?:, so a line adds 1 when both its priority and its
        // message match, and 0 otherwise.
        for (const LogRecorder::Line& line : log.lines)
            n += line.priority == lang::log::ERROR && line.message == text ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(SpriteImagesTest, HasSpriteImageWantsTheSheetAndTheSprite)
{
    // The sheet is built by hand and registered directly, because the fake context gives
    // createSpriteImage nothing to register.
    lang::Ptr<game::SpriteSheet> sheet(new game::SpriteSheet(nullptr));
    sheet->createSprite("S", 0, 0, 1, 1, 0, 0);
    host().resourceManager()->addSpriteSheet("sheet", sheet.get());
    struct Case
    {
        const char* sprite;
        const char* sheet;
        bool found;
    };
    // Beside the one match, each row spoils one thing: the sprite, the sheet, or the order of the
    // two names. The last row would be found if the arguments were swapped on the way.
    const Case cases[] = {
        {"S", "sheet", true},
        {"T", "sheet", false},
        {"S", "other", false},
        {"sheet", "S", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, host().spriteImages().hasSpriteImage(c.sprite, c.sheet)) << c.sprite << " in " << c.sheet;
}

TEST_F(SpriteImagesTest, RefusedInputsGiveFalseAndRegisterNothing)
{
    LogRecorder log;
    // Both calls below get the same bytes, so the change from no error line to one comes from the
    // format argument alone.
    const std::vector<unsigned char> notJpeg = {0xff, 0xd8, 0xff, 0x00, 1, 2, 3};
    // Four pixels fill the 2 by 2 size, so the last case has nothing wrong with its input and is
    // refused for want of an image.
    const std::vector<uint32_t> pixels(4, 0xffffffffu);

    // Only JPEG files are taken, without a word about others.
    EXPECT_FALSE(host().spriteImages().createSpriteImage(notJpeg.data(), int(notJpeg.size()), io::PNG, "S", "sheet", 0, 0));
    EXPECT_EQ(0, errorLines(log, "Failed to create image S for sheet sheet!\n"));
    // A file that does not decode is logged.
    EXPECT_FALSE(host().spriteImages().createSpriteImage(notJpeg.data(), int(notJpeg.size()), io::JPG, "S", "sheet", 0, 0));
    EXPECT_EQ(1, errorLines(log, "Failed to create image S for sheet sheet!\n"));

    struct Case
    {
        const char* name;
        const void* pixels;
        int width, height;
    };
    const Case cases[] = {
        {"no pixels", nullptr, 2, 2},
        {"no width", pixels.data(), 0, 2},
        {"no height", pixels.data(), 2, 0},
        {"a negative width", pixels.data(), -2, 2},
        {"no image from the context", pixels.data(), 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(host().spriteImages().createSpriteFromData(c.pixels, c.width, c.height, "S", "sheet", 0.5f, 0.5f)) << c.name;
    // Looked up once after all the refusals, so a sheet left behind by any of them would show
    // here.
    EXPECT_EQ(nullptr, host().resourceManager()->getSpriteSheet("sheet"));
    EXPECT_FALSE(host().spriteImages().hasSpriteImage("S", "sheet"));
}
