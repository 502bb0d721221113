// Saves that another copy of the game holds up by its lock on the data
// folder (here the test's own lock on it): a save during a frame never waits
// for the folder, nothing it would have written is lost while the game runs,
// and the end writes what is still held up, all the saves at the end
// waiting for the folder once, not each in turn. The waits are placed by the
// log lines that say what the game does.

#include "HostFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using hosttest::HostTest;

namespace
{

// Log lines from any thread: the end's saves run on a thread of the test's.
class SharedLog : public lang::log::Listener
{
public:
    SharedLog() { lang::log::addListener(this); }
    ~SharedLog() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& e) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(e.message);
    }
    int count(const std::string& part)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int n = 0;
        for (const std::string& line : m_lines)
            n += line.find(part) != std::string::npos;
        return n;
    }
    // Waits a generous while for a line that holds part.
    bool waitFor(const std::string& part)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (count(part) == 0) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// Another program's hold on the folder's lock: a description of its own.
class OtherCopy
{
public:
    explicit OtherCopy(const std::string& folder) : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {}
    ~OtherCopy() { ::close(m_fd); }
    bool hold() { return ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }
    void letGo() { ::flock(m_fd, LOCK_UN); }

private:
    int m_fd;
};

// The game script saves its high scores in the frame after saveAt is set.
const std::string SAVING_SCRIPT = std::string(hosttest::GOOD_SCRIPT) + R"(
local plainUpdate = update
function update(dt, dt2)
  plainUpdate(dt, dt2)
  if saveAt ~= nil then
    highscores.best = saveAt
    saveAt = nil
    saveLuaFile('highscores.lua', 'highscores', true)
    savedInFrame = frames
  end
end
)";

class GameLuaSaveHeldTest : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        writeGameScript(SAVING_SCRIPT);
        writeSave("highscores.lua", "best = 10");
    }

    // The high score saved in the next frame.
    void saveInAFrame(int best)
    {
        run("saveAt = " + std::to_string(best));
        frame();
        ASSERT_FALSE(host().isNil("savedInFrame"));
    }
    std::string kept() const { return "Saving highscores.lua later: another program is writing in " + m_appdata; }
    std::string waiting(const char* file) const { return "Waiting to save " + m_appdata + "/" + file; }
    // Frames until the high scores hold best, a generous while at most.
    bool framesUntilSaved(int best)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (readSave("highscores.lua") != "best = " + std::to_string(best) + "\n") {
            if (std::chrono::steady_clock::now() > end)
                return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
};

} // namespace

// The frame that saves while the other copy holds the folder goes on at
// once: the save waits for nothing, fails nothing, says once that it will be
// written, and is written at a frame once the other copy lets go. The frames
// in between look at the folder once a second, saying nothing more.
TEST_F(GameLuaSaveHeldTest, AFramesSaveHeldUpIsWrittenOnceTheFolderIsFree)
{
    start();
    OtherCopy other(m_appdata);
    ASSERT_TRUE(other.hold());
    SharedLog log;
    saveInAFrame(11);
    EXPECT_EQ(log.count(kept()), 1);
    EXPECT_EQ(log.count("Waiting to save"), 0);
    EXPECT_EQ(log.count("Unable to save"), 0);
    EXPECT_EQ(readSave("highscores.lua"), "best = 10");
    EXPECT_FALSE(hosttest::exists(m_appdata + "/highscores.lua.tmp"));
    EXPECT_NE(host().files().pendingSaves().kept("highscores.lua"), nullptr);

    // Frames over more than a second, so tried again at least once, while
    // the other copy still holds the folder: nothing more is written or said.
    const auto held = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - held < std::chrono::milliseconds(1500)) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(readSave("highscores.lua"), "best = 10");
    EXPECT_EQ(log.count(kept()), 1);
    EXPECT_EQ(log.count("Waiting to save"), 0);
    // Nor does each try make a failure of its own.
    EXPECT_EQ(log.count("Created Throwable"), 0);

    other.letGo();
    EXPECT_TRUE(framesUntilSaved(11));
    EXPECT_EQ(log.count("Saved highscores.lua, which had waited for the folder"), 1);
    EXPECT_TRUE(host().files().pendingSaves().empty());
    EXPECT_EQ(log.count("Unable to save"), 0);
}

// Held up until the game ends: the end's saves wait for the folder, and the
// high scores are written with the settings and the play data once the
// other copy lets go.
TEST_F(GameLuaSaveHeldTest, ASaveHeldUpUntilTheEndIsWrittenAtTheEnd)
{
    start();
    OtherCopy other(m_appdata);
    ASSERT_TRUE(other.hold());
    SharedLog log;
    saveInAFrame(11);
    run("settings.kept = 'yes'");
    auto ending = std::async(std::launch::async, [this] { m_app.reset(); });
    const bool waited = log.waitFor(waiting("settings.lua"));
    other.letGo();
    ending.get();
    EXPECT_TRUE(waited);
    EXPECT_EQ(readSave("highscores.lua"), "best = 11\n");
    EXPECT_NE(readSave("settings.lua").find("kept = \"yes\""), std::string::npos) << readSave("settings.lua");
    EXPECT_NE(readSave("bi_data.lua"), "<missing>");
    EXPECT_EQ(log.count("Saved highscores.lua, which had waited for the folder"), 1);
    EXPECT_EQ(log.count("Unable to save"), 0);
}

// A later save of the file that is written goes before the one held up,
// which then is never written over it; of two held up, the later is written.
TEST_F(GameLuaSaveHeldTest, TheLatestSaveOfAFileIsTheOneThatStays)
{
    struct Case
    {
        const char* what;
        // Whether the other copy lets go before the second save.
        bool freeForTheSecond;
    };
    const Case cases[] = {{"the second written at once", true}, {"both held up", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSave("highscores.lua", "best = 10");
        start();
        OtherCopy other(m_appdata);
        ASSERT_TRUE(other.hold());
        SharedLog log;
        saveInAFrame(11);
        if (c.freeForTheSecond)
            other.letGo();
        saveInAFrame(12);
        EXPECT_EQ(log.count(kept()), 1);
        if (c.freeForTheSecond) {
            EXPECT_EQ(readSave("highscores.lua"), "best = 12\n");
            EXPECT_TRUE(host().files().pendingSaves().empty());
        }
        other.letGo();
        m_app.reset();
        EXPECT_EQ(readSave("highscores.lua"), "best = 12\n");
        EXPECT_EQ(log.count("Unable to save"), 0);
    }
}

// A copy that holds the folder for good costs the end one wait, however many
// files it saves: only the first save waits, the others then fail at once,
// each told; every earlier file stays.
TEST_F(GameLuaSaveHeldTest, TheSavesAtTheEndWaitOnceInAll)
{
    writeSave("settings.lua", "volume = 0.5");
    start();
    OtherCopy other(m_appdata);
    ASSERT_TRUE(other.hold());
    SharedLog log;
    saveInAFrame(11);
    m_app.reset();
    EXPECT_EQ(log.count("Waiting to save "), 1);
    EXPECT_EQ(log.count(waiting("settings.lua")), 1);
    const std::string busy = "another program kept " + m_appdata + " busy for 10 s; any earlier file stays as it was";
    for (const char* file : {"settings.lua", "bi_data.lua", "highscores.lua"})
        EXPECT_EQ(log.count("Unable to save " + std::string(file) + ": Failed to open " + m_appdata + "/" + file +
                            " for writing: " + busy),
                  1)
            << file;
    EXPECT_EQ(readSave("highscores.lua"), "best = 10");
    EXPECT_EQ(readSave("settings.lua"), "volume = 0.5");
    EXPECT_EQ(readSave("bi_data.lua"), "<missing>");
}

namespace
{

// The other copy lets go of the folder as soon as a line that holds part is
// logged, on the thread that logs it.
class LetGoOn : public lang::log::Listener
{
public:
    LetGoOn(OtherCopy& other, std::string part) : m_other(other), m_part(std::move(part))
    {
        lang::log::addListener(this);
    }
    ~LetGoOn() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& e) override
    {
        if (e.message.find(m_part) != std::string::npos)
            m_other.letGo();
    }

private:
    OtherCopy& m_other;
    std::string m_part;
};

} // namespace

// A file held up during play and again at the end: what the end saves is
// newer than what was kept during play and takes its place, so the end
// writes it once the other copy lets go (here as soon as the play data
// failed after it), never the older bytes; when the other copy holds on,
// the file's failure is told once, and the file stays as it was.
TEST_F(GameLuaSaveHeldTest, ASaveHeldUpAtTheEndTakesThePlaceOfTheOneKept)
{
    struct Case
    {
        const char* what;
        bool letGo;
    };
    const Case cases[] = {{"the other copy lets go before the kept saves", true}, {"the other copy holds on", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSave("settings.lua", "kept = \"before\"");
        start();
        OtherCopy other(m_appdata);
        ASSERT_TRUE(other.hold());
        SharedLog log;
        run("settings.kept = 'during play'\nsaveLuaFile('settings.lua', 'settings', true)");
        ASSERT_NE(host().files().pendingSaves().kept("settings.lua"), nullptr);
        run("settings.kept = 'at the end'");
        {
            LetGoOn letGo(other, c.letGo ? "Unable to save bi_data.lua" : "<never>");
            m_app.reset();
        }
        other.letGo();
        const std::string saved = readSave("settings.lua");
        if (c.letGo) {
            EXPECT_NE(saved.find("kept = \"at the end\""), std::string::npos) << saved;
            EXPECT_EQ(log.count("Saved settings.lua, which had waited for the folder"), 1);
            EXPECT_EQ(log.count("Unable to save settings.lua"), 0);
        } else {
            EXPECT_EQ(saved, "kept = \"before\"");
            EXPECT_EQ(log.count("Unable to save settings.lua: Failed to open " + m_appdata +
                                "/settings.lua for writing: another program kept " + m_appdata + " busy for 10 s"),
                      1);
        }
        EXPECT_EQ(log.count("Waiting to save "), 1);
    }
}
