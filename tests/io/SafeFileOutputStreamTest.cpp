// The safe write of a file below a root folder, as the saves use it: the
// whole write holds the folder's lock, so that another program's write of
// the same folder waits for it (for a bounded time); and no folder between
// the root and the file is reached through a link.

#include "io/AppDataOutputStream.h"
#include "io/IOException.h"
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
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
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
    bool has(const std::string& start)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const std::string& m : m_messages)
            if (m.rfind(start, 0) == 0)
                return true;
        return false;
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
