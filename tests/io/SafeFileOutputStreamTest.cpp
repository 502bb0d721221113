// The safe write of a file below a root folder, as the saves use it: the
// whole write holds the folder's lock, so that another program's write of
// the same folder waits for it (for a bounded time); and no folder between
// the root and the file is reached through a link.

#include "io/AppDataOutputStream.h"
#include "io/FolderBusyException.h"
#include "io/IOException.h"
#include "io/LockWait.h"
#include "io/SafeFileOutputStream.h"
#include "io/detail.h"
#include "lang/log.h"

#include "io/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using io::AppDataOutputStream;
using io::SafeFileOutputStream;
using testing_io::messageOf;

// Log messages, from whichever thread logs them.
class CollectLog : public lang::log::Listener
{
public:
    CollectLog() { lang::log::addListener(this); }
    ~CollectLog() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& event) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.push_back(event.message);
    }
    bool has(const std::string& start) { return count(start) > 0; }
    int count(const std::string& start)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int n = 0;
        for (const std::string& m : m_messages)
            n += m.rfind(start, 0) == 0;
        return n;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_messages;
};

// Another program's hold of a folder's lock: its own open of the folder.
class OtherHolder
{
public:
    explicit OtherHolder(const std::string& folder) : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {}
    ~OtherHolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Whether it can take the lock now.
    bool take() { return ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }
    void giveBack() { ::flock(m_fd, LOCK_UN); }

private:
    int m_fd;
};

// A clock that moves only when the test moves it: a wait's sleeps last until
// the test has moved it past their end, so that what a wait does at each
// moment is the same however fast or busy the machine is.
class ManualTimer : public io::LockWait::Timer
{
public:
    using Clock = io::LockWait::Clock;

    Clock::time_point now() const override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_now;
    }
    void sleepFor(Clock::duration pause) const override
    {
        std::unique_lock<std::mutex> guard(m_lock);
        const auto wake = m_wakes.insert(m_now + pause);
        ++m_sleeps;
        m_changed.notify_all();
        m_changed.wait(guard, [&] { return m_now >= *wake; });
        m_wakes.erase(wake);
    }
    void advance(Clock::duration by)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_now += by;
        m_changed.notify_all();
    }
    // Waits, a generous while at most, until n threads sleep on the clock.
    bool waitForSleepers(int n) const
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(60), [&] { return asleep() >= n; });
    }
    // The threads whose sleep has not ended yet (one woken by advance but
    // not yet running counts no more).
    int sleeping() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return asleep();
    }
    int sleeps() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sleeps;
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    Clock::time_point m_now;
    mutable std::multiset<Clock::time_point> m_wakes;
    mutable int m_sleeps = 0;

    int asleep() const { return int(std::distance(m_wakes.upper_bound(m_now), m_wakes.end())); }
};

// What a save on a thread of its own came to, and how long it took on the
// manual clock.
struct Outcome
{
    std::string failure;
    ManualTimer::Clock::duration took{};
};

std::future<Outcome> saveOnAThread(const std::string& name, const ManualTimer& timer)
{
    return std::async(std::launch::async, [name, &timer] {
        Outcome outcome;
        const io::LockWait wait(std::chrono::seconds(SafeFileOutputStream::LOCK_WAIT_SECONDS), timer);
        const auto start = timer.now();
        try {
            AppDataOutputStream out(name, SafeFileOutputStream::EXISTING_FOLDERS, wait);
            out.write("new", 3);
            out.close();
        } catch (const io::IOException& e) {
            outcome.failure = e.what();
        }
        outcome.took = timer.now() - start;
        return outcome;
    });
}

bool ready(const std::future<Outcome>& f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

class SafeWrite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.path().empty());
        saved = io::detail::appdataPath();
        mkdir(folder.file("appdata").c_str(), 0700);
        mkdir(folder.file("outside").c_str(), 0700);
        folder.write("appdata/settings.lua", "old");
        io::detail::setAppdataPath(folder.file("appdata"));
    }
    void TearDown() override { io::detail::setAppdataPath(saved); }

    bool lockIsFree()
    {
        OtherHolder other(folder.file("appdata"));
        return other.take();
    }
    std::string busy(const std::string& name, long long seconds = SafeFileOutputStream::LOCK_WAIT_SECONDS)
    {
        return "Failed to open " + folder.file("appdata") + "/" + name + " for writing: another program kept " +
               folder.file("appdata") + " busy for " + std::to_string(seconds) + " s";
    }
    std::string waiting(const std::string& name)
    {
        return "Waiting to save " + folder.file("appdata") + "/" + name + ": another program is writing in " +
               folder.file("appdata") + " (another copy of the game?); waiting up to ";
    }

    testing_io::TempFolder folder;
    std::string saved;
};

// From the removal of an old temporary file to the rename, and only then.
TEST_F(SafeWrite, TheWholeWriteHoldsTheFolderLock)
{
    EXPECT_TRUE(lockIsFree());
    {
        AppDataOutputStream out("settings.lua");
        EXPECT_FALSE(lockIsFree());
        out.write("new", 3);
        EXPECT_FALSE(lockIsFree());
    }
    EXPECT_TRUE(lockIsFree());
    EXPECT_EQ(folder.read("appdata/settings.lua"), "new");

    AppDataOutputStream closed("settings.lua");
    closed.close();
    EXPECT_TRUE(lockIsFree());
    EXPECT_THROW(AppDataOutputStream out("no/such/x.lua"), io::IOException);
    EXPECT_TRUE(lockIsFree());
    try {
        AppDataOutputStream out("settings.lua");
        throw std::runtime_error("writer gave up");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(lockIsFree());
    // The lock is the folder's own: no file is made for it.
    EXPECT_EQ(folder.read("appdata/settings.lua"), "");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("appdata"))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// The streams of one process share the lock: two at once do not wait for
// each other, and the lock stays until the last one ends.
TEST_F(SafeWrite, StreamsOfOneProcessShareTheLock)
{
    auto first = std::make_unique<AppDataOutputStream>("a.lua");
    auto second = std::make_unique<AppDataOutputStream>("b.lua");
    first->write("a", 1);
    second->write("b", 1);
    first.reset();
    EXPECT_FALSE(lockIsFree());
    second.reset();
    EXPECT_TRUE(lockIsFree());
    EXPECT_EQ(folder.read("appdata/a.lua"), "a");
    EXPECT_EQ(folder.read("appdata/b.lua"), "b");
}

// While another program writes in the folder, a save waits (touching
// nothing, and saying so) and goes on once it is done.
TEST_F(SafeWrite, AWriteWaitsForAnotherProgramsWrite)
{
    OtherHolder other(folder.file("appdata"));
    ASSERT_TRUE(other.take());
    CollectLog log;
    auto saving = std::async(std::launch::async, [] {
        AppDataOutputStream out("settings.lua");
        out.write("new", 3);
        out.close();
    });
    const std::string waiting = "Waiting to save " + folder.file("appdata") + "/settings.lua: another program is "
                                "writing in " + folder.file("appdata");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!log.has(waiting) && saving.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < end) {
    }
    const bool waited = log.has(waiting);
    EXPECT_TRUE(waited);
    EXPECT_FALSE(folder.exists("appdata/settings.lua.tmp"));
    EXPECT_EQ(folder.read("appdata/settings.lua"), "old");
    other.giveBack();
    saving.get();
    EXPECT_EQ(folder.read("appdata/settings.lua"), "new");
}

// A program that keeps the lock (stopped, or stuck) costs a save at most the
// bounded wait: the save then fails, naming the folder, the earlier file
// stays, and the lock is free for the next save once it is given back.
TEST_F(SafeWrite, ALockThatIsNeverGivenBackFailsTheSaveAfterTheWait)
{
    OtherHolder other(folder.file("appdata"));
    ASSERT_TRUE(other.take());
    io::IOException failure;
    try {
        AppDataOutputStream out("settings.lua");
        ADD_FAILURE() << "the save did not wait";
    } catch (const io::IOException& e) {
        failure = e;
    }
    EXPECT_STREQ(failure.what(), ("Failed to open " + folder.file("appdata") + "/settings.lua for writing: another "
                                  "program kept " + folder.file("appdata") + " busy for " +
                                  std::to_string(SafeFileOutputStream::LOCK_WAIT_SECONDS) + " s")
                                     .c_str());
    EXPECT_EQ(folder.read("appdata/settings.lua"), "old");
    EXPECT_FALSE(folder.exists("appdata/settings.lua.tmp"));
    other.giveBack();
    {
        AppDataOutputStream out("settings.lua");
        out.write("new", 3);
    }
    EXPECT_EQ(folder.read("appdata/settings.lua"), "new");
}

// A save that waits behind another stream of this process, itself waiting
// for another program, waits no longer in all than its own wait: the time
// behind the other stream counts in it. When the other program lets go in
// time both are written, sharing the lock; when it never does, both fail at
// the end of their waits, the second no later than the first.
TEST_F(SafeWrite, AWaitBehindAnotherStreamOfTheProcessCountsInTheSavesWait)
{
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    const seconds limit(SafeFileOutputStream::LOCK_WAIT_SECONDS);
    struct Case
    {
        const char* what;
        // When the other program lets go; never at the limit.
        seconds letGo;
    };
    const Case cases[] = {{"let go half-way", limit / 2}, {"never let go", limit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OtherHolder other(folder.file("appdata"));
        ASSERT_TRUE(other.take());
        CollectLog log;
        ManualTimer timer;
        std::future<Outcome> first = saveOnAThread("a.lua", timer);
        ASSERT_TRUE(timer.waitForSleepers(1));
        // The second comes while the first waits for the other program.
        std::future<Outcome> second = saveOnAThread("b.lua", timer);
        const bool bothWait = timer.waitForSleepers(2);
        EXPECT_TRUE(bothWait) << "the second save does not wait on the clock";
        EXPECT_TRUE(log.has(waiting("b.lua") + std::to_string(limit.count()) + " s"));

        if (bothWait && c.letGo < limit) {
            timer.advance(c.letGo);
            other.giveBack();
            // Moved on only while every save still at work sleeps.
            const auto end = std::chrono::steady_clock::now() + seconds(60);
            while (!(ready(first) && ready(second)) && std::chrono::steady_clock::now() < end) {
                const int running = int(!ready(first)) + int(!ready(second));
                if (timer.sleeping() >= running)
                    timer.advance(milliseconds(100));
                else
                    std::this_thread::sleep_for(milliseconds(1));
            }
        } else if (bothWait) {
            timer.advance(limit);
        }
        // Neither needs the clock moved further.
        const bool ended = first.wait_for(seconds(60)) == std::future_status::ready &&
                           second.wait_for(seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(ended) << "a save waits on past its limit";
        // Lets any save that waits on end.
        while (!ready(first) || !ready(second)) {
            timer.advance(limit);
            std::this_thread::sleep_for(milliseconds(1));
        }
        const Outcome a = first.get(), b = second.get();
        EXPECT_LE(a.took, limit);
        EXPECT_LE(b.took, limit);
        if (c.letGo < limit) {
            EXPECT_EQ(a.failure, "");
            EXPECT_EQ(b.failure, "");
            EXPECT_EQ(folder.read("appdata/a.lua"), "new");
            EXPECT_EQ(folder.read("appdata/b.lua"), "new");
        } else {
            EXPECT_EQ(a.failure, busy("a.lua"));
            EXPECT_EQ(b.failure, busy("b.lua"));
            EXPECT_FALSE(folder.exists("appdata/a.lua"));
            EXPECT_FALSE(folder.exists("appdata/b.lua"));
        }
        EXPECT_FALSE(folder.exists("appdata/a.lua.tmp"));
        EXPECT_FALSE(folder.exists("appdata/b.lua.tmp"));
        other.giveBack();
        EXPECT_TRUE(lockIsFree());
        std::remove(folder.file("appdata/a.lua").c_str());
        std::remove(folder.file("appdata/b.lua").c_str());
    }
}

// A wait of no time (a save during a frame) tries the lock once: while
// another program holds it, or another stream of this process waits for
// it, the save fails at once with io::FolderBusyException, naming the
// folder, says nothing of waiting and touches nothing.
TEST_F(SafeWrite, AWaitOfNoTimeTriesOnceAndSaysNothing)
{
    OtherHolder other(folder.file("appdata"));
    ASSERT_TRUE(other.take());
    CollectLog log;
    ManualTimer timer;
    const auto tryOnce = [&] {
        try {
            AppDataOutputStream out("settings.lua", SafeFileOutputStream::EXISTING_FOLDERS,
                                    io::LockWait(std::chrono::seconds(0), timer));
            ADD_FAILURE() << "the save went through";
        } catch (const io::FolderBusyException& e) {
            EXPECT_EQ(e.folder(), folder.file("appdata"));
            EXPECT_EQ(std::string(e.what()), busy("settings.lua", 0));
        }
    };
    tryOnce();
    EXPECT_EQ(timer.sleeps(), 0);

    // Behind another stream of this process that waits for the other program.
    std::future<Outcome> behind = saveOnAThread("a.lua", timer);
    ASSERT_TRUE(timer.waitForSleepers(1));
    const int sleeps = timer.sleeps();
    tryOnce();
    EXPECT_EQ(timer.sleeps(), sleeps);
    other.giveBack();
    timer.advance(std::chrono::seconds(1));
    EXPECT_EQ(behind.get().failure, "");

    EXPECT_FALSE(log.has(waiting("settings.lua")));
    EXPECT_EQ(folder.read("appdata/settings.lua"), "old");
    EXPECT_FALSE(folder.exists("appdata/settings.lua.tmp"));
    EXPECT_TRUE(lockIsFree());
}

// Streams given one wait share its deadline, as the saves at the game's end
// do: the first says how long is left of it and waits that long; the next
// fails at once, without waiting or saying so again.
TEST_F(SafeWrite, StreamsGivenOneWaitShareItsDeadline)
{
    OtherHolder other(folder.file("appdata"));
    ASSERT_TRUE(other.take());
    CollectLog log;
    ManualTimer timer;
    const std::chrono::seconds limit(SafeFileOutputStream::LOCK_WAIT_SECONDS);
    const io::LockWait wait(limit, timer);
    timer.advance(std::chrono::seconds(3));
    auto first = std::async(std::launch::async, [&] {
        return testing_io::messageOf([&] {
            AppDataOutputStream out("settings.lua", SafeFileOutputStream::EXISTING_FOLDERS, wait);
        });
    });
    ASSERT_TRUE(timer.waitForSleepers(1));
    EXPECT_EQ(log.count(waiting("settings.lua") + std::to_string(limit.count() - 3) + " s"), 1);
    timer.advance(limit);
    EXPECT_EQ(first.get(), busy("settings.lua"));
    const int sleeps = timer.sleeps();
    EXPECT_EQ(testing_io::messageOf([&] {
                  AppDataOutputStream out("bi_data.lua", SafeFileOutputStream::EXISTING_FOLDERS, wait);
              }),
              busy("bi_data.lua"));
    EXPECT_EQ(timer.sleeps(), sleeps);
    EXPECT_EQ(log.count("Waiting to save "), 1);
    EXPECT_FALSE(folder.exists("appdata/bi_data.lua"));
}

// The look at the lock that a save during play takes before it tries: true
// only while another program holds the folder (or a stream of this process
// waits for one that does), false while this process holds it itself; it
// waits for nothing and leaves the lock as it found it.
TEST_F(SafeWrite, HeldElsewhereTellsAnotherProgramsLock)
{
    const std::string root = folder.file("appdata");
    EXPECT_FALSE(SafeFileOutputStream::heldElsewhere(root));
    EXPECT_TRUE(lockIsFree());
    EXPECT_FALSE(SafeFileOutputStream::heldElsewhere(folder.file("missing")));
    {
        AppDataOutputStream out("settings.lua");
        EXPECT_FALSE(SafeFileOutputStream::heldElsewhere(root));
        EXPECT_FALSE(lockIsFree());
    }
    OtherHolder other(root);
    ASSERT_TRUE(other.take());
    EXPECT_TRUE(SafeFileOutputStream::heldElsewhere(root));
    ManualTimer timer;
    std::future<Outcome> waiting = saveOnAThread("a.lua", timer);
    ASSERT_TRUE(timer.waitForSleepers(1));
    EXPECT_TRUE(SafeFileOutputStream::heldElsewhere(root));
    other.giveBack();
    timer.advance(std::chrono::seconds(1));
    EXPECT_EQ(waiting.get().failure, "");
    EXPECT_FALSE(SafeFileOutputStream::heldElsewhere(root));
    EXPECT_TRUE(lockIsFree());
}

// A link among the folders of a name, wherever it is and wherever it leads,
// fails the open: nothing is written, made or removed through it. Missing
// folders are made only where asked, and never through a link.
TEST_F(SafeWrite, NoFolderBelowTheRootIsReachedThroughALink)
{
    mkdir(folder.file("appdata/real").c_str(), 0700);
    ASSERT_EQ(::symlink(folder.file("outside").c_str(), folder.file("appdata/a").c_str()), 0);
    ASSERT_EQ(::symlink(folder.file("outside").c_str(), folder.file("appdata/real/b").c_str()), 0);
    ASSERT_EQ(::symlink("../outside", folder.file("appdata/relative").c_str()), 0);
    ASSERT_EQ(::symlink(folder.file("nowhere").c_str(), folder.file("appdata/dangling").c_str()), 0);
    folder.write("outside/x.lua.tmp", "not the game's");
    struct Case
    {
        const char* name;
        SafeFileOutputStream::Folders folders;
    };
    const Case cases[] = {
        {"a/x.lua", SafeFileOutputStream::EXISTING_FOLDERS},
        {"a/x.lua", SafeFileOutputStream::MAKE_FOLDERS},
        {"a/new/x.lua", SafeFileOutputStream::MAKE_FOLDERS},
        {"real/b/x.lua", SafeFileOutputStream::EXISTING_FOLDERS},
        {"real/b/new/x.lua", SafeFileOutputStream::MAKE_FOLDERS},
        {"relative/x.lua", SafeFileOutputStream::MAKE_FOLDERS},
        {"./a/./x.lua", SafeFileOutputStream::EXISTING_FOLDERS},
        {"dangling/x.lua", SafeFileOutputStream::MAKE_FOLDERS},
    };
    for (const Case& c : cases) {
        const std::string message = messageOf([&] {
            AppDataOutputStream out(c.name, c.folders);
            out.write("escaped", 7);
        });
        EXPECT_EQ(message.rfind("Failed to open " + folder.file("appdata") + "/", 0), 0u) << c.name << ": " << message;
        EXPECT_EQ(folder.read("outside/x.lua.tmp"), "not the game's") << c.name;
        EXPECT_FALSE(folder.exists("outside/x.lua")) << c.name;
        EXPECT_FALSE(folder.exists("outside/new")) << c.name;
        EXPECT_FALSE(folder.exists("nowhere")) << c.name;
    }
    EXPECT_TRUE(lockIsFree());

    // Real folders are made and written as before.
    EXPECT_THROW(AppDataOutputStream out("made/deeper/x.lua"), io::IOException);
    EXPECT_FALSE(folder.exists("appdata/made"));
    {
        AppDataOutputStream out("made/deeper/x.lua", SafeFileOutputStream::MAKE_FOLDERS);
        out.write("x", 1);
    }
    EXPECT_EQ(folder.read("appdata/made/deeper/x.lua"), "x");
    {
        AppDataOutputStream out("real/y.lua");
        out.write("y", 1);
    }
    EXPECT_EQ(folder.read("appdata/real/y.lua"), "y");
}

// The root itself is the folder the caller named, a link or not; the stream
// writes below any root, a relative one included.
TEST_F(SafeWrite, TheRootMayBeALinkAndAnyFolder)
{
    ASSERT_EQ(::symlink(folder.file("outside").c_str(), folder.file("linked").c_str()), 0);
    {
        SafeFileOutputStream out(folder.file("linked"), "sub/z.lua", SafeFileOutputStream::MAKE_FOLDERS);
        EXPECT_EQ(out.toString(), folder.file("linked") + "/sub/z.lua");
        out.write("z", 1);
    }
    EXPECT_EQ(folder.read("outside/sub/z.lua"), "z");
    EXPECT_EQ(messageOf([&] { SafeFileOutputStream out(folder.file("linked"), "../escaped.lua"); }),
              "Refused to open ../escaped.lua outside " + folder.file("linked"));
    EXPECT_EQ(messageOf([&] { SafeFileOutputStream out(folder.file("missing"), "x.lua"); }),
              "Failed to open " + folder.file("missing") + "/x.lua for writing, with errno " + std::to_string(ENOENT) +
                  " (" + std::strerror(ENOENT) + ")");
}

} // namespace
