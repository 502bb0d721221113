// The saves that another program holds up during play: kept, the newest
// bytes of each file, tried again no more than once a second, dropped once a
// newer save of the file is written or held up at the end, and written at
// the end with the exit's wait. Here over a write of the test's own and a
// clock given by the test.

#include "files/PendingSaves.h"

#include "io/FolderBusyException.h"
#include "io/IOException.h"
#include "lang/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;
using Clock = PendingSaves::Clock;

class LogLines : public lang::log::Listener
{
public:
    LogLines() { lang::log::addListener(this); }
    ~LogLines() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& e) override { lines.push_back(e.message); }
    int count(const std::string& start) const
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.rfind(start, 0) == 0;
        return n;
    }
    std::vector<std::string> lines;
};

class PendingSavesTest : public ::testing::Test
{
protected:
    // What the folder does to the next writes: HELD is seen by a look
    // before the write, TAKEN only by the write (the other program took the
    // lock in between).
    enum Folder
    {
        FREE,
        HELD,
        TAKEN,
        BROKEN
    };
    Folder folder = FREE;
    // What was written, by file; how often a write was tried, and how often
    // the folder was looked at.
    std::map<std::string, Bytes> written;
    int tries = 0;
    int looks = 0;
    // The waits the writes were given, in seconds.
    std::vector<long long> waits;
    std::vector<std::string> unsaved;
    const Clock::time_point t0 = Clock::time_point() + std::chrono::hours(1);

    PendingSaves pending{[this](const std::string& file, const Bytes& bytes, const io::LockWait& wait) {
                             ++tries;
                             waits.push_back(wait.limitSeconds());
                             if (folder == HELD || folder == TAKEN)
                                 throw io::FolderBusyException(lang::Format("held"), "/data");
                             if (folder == BROKEN)
                                 throw io::IOException(lang::Format("broken"));
                             written[file] = bytes;
                         },
                         [this] {
                             ++looks;
                             return folder == HELD ? std::string("/data") : std::string();
                         },
                         [this](const std::string& file, const std::exception& e) {
                             unsaved.push_back(file + ": " + e.what());
                         }};

    static Clock::duration ms(int n) { return std::chrono::milliseconds(n); }
    static const std::string& keptLine()
    {
        static const std::string line = "Saving highscores.lua later: another program is writing in /data (another "
                                        "copy of the game?); it will be written once the folder is free";
        return line;
    }
};

} // namespace

// Held up: kept without a try and said once; looked at again no sooner than
// a second later, and written at the first look that finds the folder free,
// without waiting.
TEST_F(PendingSavesTest, AHeldUpSaveIsKeptAndWrittenOnceTheFolderIsFree)
{
    LogLines log;
    folder = HELD;
    pending.save("highscores.lua", {1}, t0);
    EXPECT_EQ(tries, 0);
    EXPECT_EQ(looks, 1);
    ASSERT_NE(pending.kept("highscores.lua"), nullptr);
    EXPECT_EQ(log.count(keptLine()), 1);

    pending.retry(t0 + ms(999));
    EXPECT_EQ(looks, 1);
    pending.retry(t0 + ms(1000));
    EXPECT_EQ(looks, 2);
    pending.retry(t0 + ms(1500));
    EXPECT_EQ(looks, 2);
    EXPECT_EQ(tries, 0);
    EXPECT_EQ(log.count(keptLine()), 1);

    folder = FREE;
    pending.retry(t0 + ms(2000));
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(waits, std::vector<long long>{0});
    EXPECT_EQ(written["highscores.lua"], Bytes{1});
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(log.count("Saved highscores.lua, which had waited for the folder"), 1);
    pending.retry(t0 + ms(5000));
    EXPECT_EQ(tries, 1);
    EXPECT_TRUE(unsaved.empty());
}

// A lock that the other program takes between the look and the write holds
// the save up all the same.
TEST_F(PendingSavesTest, ALockTakenAfterTheLookHoldsTheSaveUpToo)
{
    LogLines log;
    folder = TAKEN;
    pending.save("highscores.lua", {1}, t0);
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(log.count(keptLine()), 1);
    pending.retry(t0 + ms(1000));
    EXPECT_EQ(tries, 2);
    EXPECT_NE(pending.kept("highscores.lua"), nullptr);
    folder = FREE;
    pending.retry(t0 + ms(2000));
    EXPECT_EQ(written["highscores.lua"], Bytes{1});
    EXPECT_TRUE(unsaved.empty());
}

// Of the saves of one file that are held up, the newest is kept, said once;
// one that is written drops what was kept, so that older bytes never follow
// it; one that fails otherwise passes its failure on and drops nothing.
TEST_F(PendingSavesTest, TheNewestBytesAreKeptAndAWrittenSaveDropsThem)
{
    struct Case
    {
        const char* what;
        // After 1 and 2 were held up: the folder for the third save (none
        // when there is no third), then the bytes the end writes.
        bool third;
        Folder thirdFolder;
        Bytes atTheEnd;
        bool thirdThrows;
    };
    const Case cases[] = {
        {"two held up", false, FREE, {2}, false},
        {"a third written", true, FREE, {3}, false},
        {"a third that fails otherwise", true, BROKEN, {2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogLines log;
        written.clear();
        folder = HELD;
        pending.save("highscores.lua", {1}, t0);
        pending.save("highscores.lua", {2}, t0 + ms(10));
        EXPECT_EQ(*pending.kept("highscores.lua"), Bytes{2});
        EXPECT_EQ(log.count(keptLine()), 1);
        if (c.third) {
            folder = c.thirdFolder;
            if (c.thirdThrows)
                EXPECT_THROW(pending.save("highscores.lua", {3}, t0 + ms(20)), io::IOException);
            else
                pending.save("highscores.lua", {3}, t0 + ms(20));
        }
        folder = FREE;
        pending.flush(io::LockWait(std::chrono::seconds(10)));
        EXPECT_EQ(written["highscores.lua"], c.atTheEnd);
        EXPECT_TRUE(pending.empty());
    }
}

// A kept save that fails for another reason when tried again is told and
// dropped; the others stay kept.
TEST_F(PendingSavesTest, AKeptSaveThatFailsOtherwiseIsToldAndDropped)
{
    folder = HELD;
    pending.save("a.lua", {1}, t0);
    pending.save("b.lua", {2}, t0 + ms(500));
    folder = BROKEN;
    pending.retry(t0 + ms(1000));
    EXPECT_EQ(unsaved, (std::vector<std::string>{"a.lua: broken", "b.lua: broken"}));
    EXPECT_TRUE(pending.empty());

    unsaved.clear();
    folder = HELD;
    pending.save("a.lua", {1}, t0 + ms(2000));
    pending.retry(t0 + ms(3000));
    EXPECT_TRUE(unsaved.empty());
    EXPECT_NE(pending.kept("a.lua"), nullptr);
}

// At the end every kept save is written with the exit's wait; one that the
// other program still holds up then is told, and nothing stays kept.
TEST_F(PendingSavesTest, TheEndWritesTheKeptSavesWithTheExitsWait)
{
    folder = HELD;
    pending.save("a.lua", {1}, t0);
    pending.save("b.lua", {2}, t0);
    pending.written("b.lua");
    EXPECT_EQ(pending.kept("b.lua"), nullptr);
    pending.save("c.lua", {3}, t0);
    waits.clear();
    folder = FREE;
    pending.flush(io::LockWait(std::chrono::seconds(7)));
    EXPECT_EQ(waits, (std::vector<long long>{7, 7}));
    EXPECT_EQ(written, (std::map<std::string, Bytes>{{"a.lua", {1}}, {"c.lua", {3}}}));

    folder = HELD;
    pending.save("a.lua", {4}, t0);
    pending.flush(io::LockWait(std::chrono::seconds(7)));
    EXPECT_EQ(unsaved, std::vector<std::string>{"a.lua: held"});
    EXPECT_TRUE(pending.empty());
}

// A save at the end is written with the end's wait, and drops what was kept
// for its file; held up for the whole wait, it takes the place of the older
// bytes kept, which the end then never writes, and passes the failure on
// only when nothing was kept; any other failure passes on and leaves what
// was kept.
TEST_F(PendingSavesTest, ASaveAtTheEndHeldUpTakesThePlaceOfTheOneKept)
{
    struct Case
    {
        const char* what;
        bool keptBefore;
        // The folder for the save at the end.
        Folder atTheEnd;
        // What the save at the end throws: none, busy or broken.
        const char* throws;
        // What is kept afterwards (empty: nothing), then written by the end.
        Bytes keptAfter;
    };
    const Case cases[] = {
        {"written, with bytes kept", true, FREE, "", {}},
        {"written, with none kept", false, FREE, "", {}},
        {"held up, with bytes kept", true, HELD, "", {5}},
        {"held up, with none kept", false, HELD, "busy", {}},
        {"failing otherwise, with bytes kept", true, BROKEN, "broken", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        written.clear();
        waits.clear();
        folder = HELD;
        if (c.keptBefore)
            pending.save("settings.lua", {1}, t0);
        folder = c.atTheEnd;
        const io::LockWait wait(std::chrono::seconds(7));
        std::string thrown;
        try {
            pending.saveAtEnd("settings.lua", {5}, wait);
        } catch (const io::FolderBusyException&) {
            thrown = "busy";
        } catch (const io::IOException&) {
            thrown = "broken";
        }
        EXPECT_EQ(thrown, c.throws);
        EXPECT_EQ(waits, std::vector<long long>{7});
        EXPECT_EQ(written.count("settings.lua"), c.atTheEnd == FREE ? 1u : 0u);
        const Bytes* kept = pending.kept("settings.lua");
        EXPECT_EQ(kept ? *kept : Bytes(), c.keptAfter);
        written.clear();
        folder = FREE;
        pending.flush(wait);
        EXPECT_EQ(written.count("settings.lua") ? written["settings.lua"] : Bytes(), c.keptAfter);
        EXPECT_TRUE(pending.empty());
    }
    EXPECT_TRUE(unsaved.empty());
}

// However many saves are kept, a try while the folder is held costs one look
// and no write.
TEST_F(PendingSavesTest, ATryWhileTheFolderIsHeldLooksOnceForAllTheKeptSaves)
{
    folder = HELD;
    pending.save("a.lua", {1}, t0);
    pending.save("b.lua", {2}, t0);
    pending.save("c.lua", {3}, t0);
    looks = 0;
    pending.retry(t0 + ms(1000));
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(tries, 0);
    folder = FREE;
    looks = 0;
    pending.retry(t0 + ms(2000));
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(tries, 3);
    EXPECT_TRUE(pending.empty());
}
