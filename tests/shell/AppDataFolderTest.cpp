/*
 * Checks how the data folder is chosen, made and filled from an older one, on a real file system.
 * base() turns two environment values into a base path; prepare() makes the named folder under
 * such a path and first copies an existing publisher/product folder into it. Tests build trees
 * with write(), compare them with entriesOf() and catch warnings with listeners that register for
 * their lifetime. The last test starts a whole shell, to show that without a data folder no save
 * goes elsewhere. Capabilities, file size limit, working directory and data root outlive a test,
 * so those that change them put them back.
 */
#include "ShellFixture.h"
#include "io/AppDataInputStream.h"
#include "io/AppDataOutputStream.h"
#include "io/IOException.h"
#include "io/detail.h"
#include "lang/log.h"
#include "shell/AppDataFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using shell::AppDataFolder;

namespace
{

// Gives a test a base folder of its own under the temporary directory, named by process id and
// test name, so that test processes running side by side do not meet.
class AppData : public ::testing::Test
{
protected:
    fs::path base;

    void SetUp() override
    {
        base = fs::temp_directory_path() / ("appdata-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id would count as an existing data
        // folder and be kept, so it goes first.
        fs::remove_all(base);
        fs::create_directories(base);
    }
    void TearDown() override { fs::remove_all(base); }

    static void write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    static std::string read(const fs::path& path)
    {
        // A file that cannot be opened reads as an empty string, so comparing with a text that is
        // not empty also checks that the file is there.
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

} // namespace

TEST(AppDataBase, FollowsXdgThenHome)
{
    struct Case
    {
        const char* dataHome;
        const char* home;
        std::string base;
    };
    // An absolute data home is taken as it is, whatever home says. A relative, empty or null one
    // is passed over for .local/share under home, and when home is null or relative too there is
    // no base at all: the empty string.
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data"},
        {"relative/data", "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.base, AppDataFolder::base(c.dataHome, c.home)) << (c.dataHome ? c.dataHome : "null");
}

TEST_F(AppData, OlderFolderIsCopiedOnceAndLeftAsItWas)
{
    write(base / "Maker" / "Game" / "settings.lua", "old settings");
    write(base / "Maker" / "Game" / "sub" / "bi_data.lua", "play data");
    const std::string folder = AppDataFolder::prepare(base.string(), "tumble", "Maker", "Game");
    EXPECT_EQ((base / "tumble").string(), folder);
    EXPECT_EQ("old settings", read(base / "tumble" / "settings.lua"));
    EXPECT_EQ("play data", read(base / "tumble" / "sub" / "bi_data.lua"));
    EXPECT_EQ("old settings", read(base / "Maker" / "Game" / "settings.lua"));
    EXPECT_FALSE(fs::exists(base / "tumble.copying"));

    // Once the folder exists it is kept as it is.
    write(base / "tumble" / "settings.lua", "new settings");
    // Both copies now differ from the first text, so a second copy over the folder would show as
    // "older still" in the check below.
    write(base / "Maker" / "Game" / "settings.lua", "older still");
    EXPECT_EQ(folder, AppDataFolder::prepare(base.string(), "tumble", "Maker", "Game"));
    EXPECT_EQ("new settings", read(base / "tumble" / "settings.lua"));
}

TEST_F(AppData, WithoutAnOlderFolderAnEmptyOneIsMade)
{
    struct Case
    {
        const char* publisher;
        const char* product;
    };
    // Maker/Game does not exist here. The other pairs have an empty part, a part that climbs out
    // of the base or a part with a slash, and none of them may bring anything into the new folder.
    const Case cases[] = {{"Maker", "Game"}, {"", "Game"}, {"Maker", ""}, {"..", ".."}, {"a/b", "c"}};
    write(base / ".." / (base.filename().string() + "-outside") / "x", "outside");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.publisher) + "/" + c.product);
        // An existing folder is kept as it is, so without this the later cases would just see the
        // one the first case made.
        fs::remove_all(base / "tumble");
        EXPECT_EQ((base / "tumble").string(), AppDataFolder::prepare(base.string(), "tumble", c.publisher, c.product));
        EXPECT_TRUE(fs::is_directory(base / "tumble"));
        EXPECT_TRUE(fs::is_empty(base / "tumble"));
    }
    // This folder lies beside base, not in it, so TearDown() would leave it behind.
    fs::remove_all(base / ".." / (base.filename().string() + "-outside"));
}

TEST_F(AppData, UnusableNamesAndBasesGiveNoFolder)
{
    EXPECT_EQ("", AppDataFolder::prepare("", "tumble", "", ""));
    EXPECT_EQ("", AppDataFolder::prepare(base.string(), "..", "", ""));
    EXPECT_EQ("", AppDataFolder::prepare(base.string(), "a/b", "", ""));
    EXPECT_EQ("", AppDataFolder::prepare(base.string(), "", "", ""));
    // A file where the folder should go.
    write(base / "blocked", "file");
    EXPECT_EQ("", AppDataFolder::prepare((base / "blocked").string(), "tumble", "", ""));
}

TEST_F(AppData, AFolderThatCannotBeMadeSaysWhy)
{
    write(base / "file", "a file");
    write(base / "tumble-file" / "tumble", "a file where the folder goes");
    struct Case
    {
        std::string base;
        // Empty when the case asks for some reason without fixing its words.
        std::string failure;
    };
    const Case cases[] = {
        {"", "no folder to make it in"},
        {(base / "file").string(), std::generic_category().message(ENOTDIR)},
        {(base / "file" / "home" / ".local" / "share").string(), std::generic_category().message(ENOTDIR)},
        {(base / "tumble-file").string(), ""},
    };
    for (const Case& c : cases) {
        std::string failure;
        EXPECT_EQ("", AppDataFolder::prepare(c.base, "tumble", "", "", &failure)) << c.base;
        if (c.failure.empty()) {
            EXPECT_FALSE(failure.empty()) << c.base;
        } else {
            EXPECT_EQ(c.failure, failure) << c.base;
        }
    }
    std::string failure;
    EXPECT_EQ("", AppDataFolder::prepare(base.string(), "a/b", "", "", &failure));
    EXPECT_EQ("\"a/b\" is not a folder name", failure);
}

namespace
{

// Every entry under a folder, without following links: files with their
// content, anything else by kind.
std::map<std::string, std::string> entriesOf(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    // The iterator's default options do not descend into linked folders, so a link to /usr gives
    // one entry and not the tree behind it.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        const std::string name = it->path().lexically_relative(folder).string();
        // The status is that of the entry itself: a link to a regular file is not a regular file
        // here and falls under the other kinds. A named pipe is not opened either, which would
        // wait for a writer.
        const fs::file_status status = it->symlink_status();
        if (fs::is_regular_file(status)) {
            std::ifstream in(it->path());
            std::stringstream text;
            text << in.rdbuf();
            entries[name] = text.str();
        } else {
            entries[name] = fs::is_directory(status) ? "<folder>" : "<other>";
        }
    }
    return entries;
}

// Keeps the log lines of one priority.
class PriorityLog : public lang::log::Listener
{
public:
    // Registers by address in the body, after m_priority is set, so an event can arrive at once;
    // the destructor takes the same address out again, so the object has to stay where it is.
    explicit PriorityLog(int priority) : m_priority(priority) { lang::log::addListener(this); }
    ~PriorityLog() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& event) override
    {
        if (event.priority == m_priority)
            lines.push_back(event.message);
    }
    std::vector<std::string> lines;

private:
    int m_priority;
};

} // namespace

// Links in the older folder lead anywhere (a link to /etc/ssl, to /usr):
// the copy takes its regular files and folders and nothing else, and says
// what it left out.
TEST_F(AppData, TheCopyTakesRegularFilesAndFoldersAndFollowsNoLink)
{
    const fs::path older = base / "Maker" / "Game";
    write(older / "settings.lua", "old settings");
    write(older / "sub" / "deeper" / "bi_data.lua", "play data");
    write(base / "elsewhere" / "cert.pem", "not the game's");
    write(base / "elsewhere" / "inner" / "key.pem", "not the game's either");
    fs::create_directory_symlink(base / "elsewhere", older / "ssl");
    fs::create_directory_symlink("/usr", older / "sub" / "usr");
    fs::create_symlink(base / "elsewhere" / "cert.pem", older / "cert.lua");
    fs::create_symlink(base / "missing", older / "dangling");
    // Opening a pipe that has no writer blocks, so a copy that opened entries before asking their
    // kind would hang here.
    ASSERT_EQ(0, ::mkfifo((older / "pipe").c_str(), 0600));
    // A copy cut short by an earlier start, with a link of its own.
    write(base / "tumble.copying" / "half.lua", "half");
    // Clearing the leftover must remove this link and not what it points to; the two reads of
    // elsewhere below check that.
    fs::create_directory_symlink(base / "elsewhere", base / "tumble.copying" / "ssl");
    const auto olderBefore = entriesOf(older);

    PriorityLog warnings(lang::log::WARNING);
    EXPECT_EQ((base / "tumble").string(), AppDataFolder::prepare(base.string(), "tumble", "Maker", "Game"));
    // half.lua is not in the list: what the earlier start left is thrown away, not carried on
    // with.
    const std::map<std::string, std::string> expected = {
        {"settings.lua", "old settings"},
        {"sub", "<folder>"},
        {"sub/deeper", "<folder>"},
        {"sub/deeper/bi_data.lua", "play data"},
    };
    EXPECT_EQ(expected, entriesOf(base / "tumble"));
    EXPECT_EQ(olderBefore, entriesOf(older));
    EXPECT_EQ("not the game's", read(base / "elsewhere" / "cert.pem"));
    EXPECT_EQ("not the game's either", read(base / "elsewhere" / "inner" / "key.pem"));
    // Asking for the link status makes a dangling link at that name count as existing, which a
    // plain exists() would report as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(base / "tumble.copying")));

    std::string said;
    for (const std::string& line : warnings.lines)
        if (line.find("Not copied from " + older.string()) == 0)
            said = line;
    for (const char* entry : {"ssl (a link)", "sub/usr (a link)", "cert.lua (a link)", "dangling (a link)",
                              "pipe (a named pipe)"})
        EXPECT_NE(std::string::npos, said.find(entry)) << entry << " in " << said;
    EXPECT_EQ(said.npos, said.find('\n')) << said;
}

// An older folder that is itself a link (saves kept on another disk) is
// copied from where it points; the links inside it are still left out. A
// link to anything but a folder gives an empty folder, said once.
TEST_F(AppData, AnOlderFolderThatIsALinkIsCopiedFromWhereItPoints)
{
    write(base / "disk" / "Game" / "settings.lua", "on another disk");
    write(base / "disk" / "Game" / "sub" / "bi_data.lua", "play data");
    write(base / "disk" / "a-file", "a file");
    fs::create_directory_symlink("/usr", base / "disk" / "Game" / "usr");
    fs::create_directories(base / "Maker");
    const fs::path older = base / "Maker" / "Game";
    fs::create_directory_symlink(base / "disk" / "Game", older);
    {
        PriorityLog warnings(lang::log::WARNING);
        EXPECT_EQ((base / "tumble").string(), AppDataFolder::prepare(base.string(), "tumble", "Maker", "Game"));
        const std::map<std::string, std::string> expected = {
            {"settings.lua", "on another disk"}, {"sub", "<folder>"}, {"sub/bi_data.lua", "play data"}};
        EXPECT_EQ(expected, entriesOf(base / "tumble"));
        EXPECT_EQ(std::vector<std::string>{"Not copied from " + older.string() +
                                           ", as only regular files and folders are: usr (a link)"},
                  warnings.lines);
        EXPECT_TRUE(fs::is_symlink(older));
        EXPECT_EQ("on another disk", read(base / "disk" / "Game" / "settings.lua"));
    }

    struct Case
    {
        fs::path target;
        std::string warning;
    };
    const Case cases[] = {
        {base / "disk" / "a-file", "is a link to a file"},
        {base / "missing", "is a link that cannot be followed (" + std::generic_category().message(ENOENT) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        fs::remove_all(base / "tumble");
        fs::remove(older);
        fs::create_symlink(c.target, older);
        PriorityLog warnings(lang::log::WARNING);
        EXPECT_EQ((base / "tumble").string(), AppDataFolder::prepare(base.string(), "tumble", "Maker", "Game"));
        EXPECT_TRUE(fs::is_empty(base / "tumble"));
        EXPECT_EQ(std::vector<std::string>{"Not copied: the older folder " + older.string() + " " + c.warning},
                  warnings.lines);
    }
}

namespace
{

// While it lives, the calling thread opens files as their permissions say,
// root too: root's capabilities to read and search anything are taken out of
// the thread's effective set and given back at the end. held() is false
// when that cannot be done.
class PermissionsHold
{
public:
    // For a user other than root the file permissions are taken to hold already, so nothing is
    // changed. For root the thread's sets are read, the effective one is written back without the
    // two capabilities, and a failure of either call leaves held() false.
    PermissionsHold()
    {
        if (::geteuid() != 0) {
            m_held = true;
            return;
        }
        // Version 3 of the interface spreads the capability bits over two 32-bit structures, hence
        // the arrays of two; pid 0 means the calling thread.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct dropped[2] = {m_saved[0], m_saved[1]};
        // Both numbers are below 32, so they sit in the first structure: they are 1 and 2, and the
        // cleared mask is 2 + 4 = 6. The permitted set is left alone, since the destructor could
        // not raise the effective set again without it.
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = m_held = ::syscall(SYS_capset, &m_header, dropped) == 0;
    }
    ~PermissionsHold()
    {
        // Restores just what this object took away; for a user other than root m_saved was not
        // filled in and must not be written.
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    PermissionsHold(const PermissionsHold&) = delete;
    PermissionsHold& operator=(const PermissionsHold&) = delete;

    bool held() const { return m_held; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_held = false;
    bool m_dropped = false;
};

} // namespace

// What the user may not read in the older folder (a file, a folder, a file
// in a folder that may be listed but not searched) is left out and named
// with the system's reason; the rest is copied and the folder is made, so
// the game saves as usual. An older folder that cannot be read at all gives
// an empty folder.
TEST_F(AppData, WhatCannotBeReadIsLeftOutAndNamed)
{
    const fs::path older = base / "Maker" / "Game";
    write(older / "settings.lua", "old settings");
    write(older / "locked.lua", "not for the game");
    write(older / "private" / "diary.txt", "not for the game either");
    write(older / "notes" / "level1.txt", "an old note");
    write(older / "notes" / "locked.txt", "a locked note");
    write(older / "listed" / "hidden.txt", "listed, not reachable");
    fs::create_directory_symlink("/etc/ssl", older / "ssl");
    ASSERT_EQ(0, ::mkfifo((older / "pipe").c_str(), 0600));
    ASSERT_EQ(0, ::chmod((older / "locked.lua").c_str(), 0));
    ASSERT_EQ(0, ::chmod((older / "notes" / "locked.txt").c_str(), 0));
    ASSERT_EQ(0, ::chmod((older / "private").c_str(), 0));
    // Read without search permission on a folder: its names can be listed, but hidden.txt in it
    // cannot be reached.
    ASSERT_EQ(0, ::chmod((older / "listed").c_str(), 0400));
    // Gives the permissions back before the trees are compared and before TearDown(), which could
    // not empty the locked folders otherwise.
    const auto unlock = [&] {
        for (const fs::path& path : {older / "locked.lua", older / "notes" / "locked.txt"})
            ::chmod(path.c_str(), 0600);
        // The older folder comes first, as the two inside it cannot be reached while it is locked
        // itself.
        for (const fs::path& path : {older, older / "private", older / "listed"})
            ::chmod(path.c_str(), 0700);
    };

    std::string folder;
    std::vector<std::string> warned;
    {
        PermissionsHold hold;
        // Tries the hold on a file with no permissions at all: an open that succeeds shows that
        // the process can still read what it should be refused, and the checks below would mean
        // nothing.
        const int opened = hold.held() ? ::open((older / "locked.lua").c_str(), O_RDONLY) : -1;
        if (!hold.held() || opened >= 0) {
            if (opened >= 0)
                ::close(opened);
            // GTEST_SKIP returns from the test, so the unlocking has to come before it.
            unlock();
            GTEST_SKIP() << "this process reads files its permissions refuse, and cannot stop doing so";
        }
        PriorityLog warnings(lang::log::WARNING);
        folder = AppDataFolder::prepare(base.string(), "tumble", "Maker", "Game");
        warned = warnings.lines;
    }
    unlock();
    EXPECT_EQ((base / "tumble").string(), folder);
    // private cannot be listed and is left out as a whole, while listed is copied as an empty
    // folder because just its file is out of reach.
    const std::map<std::string, std::string> expected = {
        {"settings.lua", "old settings"}, {"notes", "<folder>"}, {"notes/level1.txt", "an old note"},
        {"listed", "<folder>"},
    };
    EXPECT_EQ(expected, entriesOf(base / "tumble"));
    const std::string denied = " (" + std::generic_category().message(EACCES) + ")";
    EXPECT_EQ((std::vector<std::string>{
                  "Not copied from " + older.string() +
                      ", as only regular files and folders are: pipe (a named pipe), ssl (a link)",
                  "Not copied from " + older.string() + ", as they could not be read: listed/hidden.txt" + denied +
                      ", locked.lua" + denied + ", notes/locked.txt" + denied + ", private" + denied,
              }),
              warned);
    EXPECT_FALSE(fs::exists(base / "tumble.copying"));
    EXPECT_EQ("not for the game", read(older / "locked.lua"));

    // The older folder itself unreadable: an empty folder.
    fs::remove_all(base / "tumble");
    ASSERT_EQ(0, ::chmod(older.c_str(), 0));
    {
        PermissionsHold hold;
        PriorityLog warnings(lang::log::WARNING);
        folder = AppDataFolder::prepare(base.string(), "tumble", "Maker", "Game");
        warned = warnings.lines;
    }
    unlock();
    EXPECT_EQ((base / "tumble").string(), folder);
    EXPECT_TRUE(fs::is_empty(base / "tumble"));
    EXPECT_EQ(std::vector<std::string>{"Not copied: the older folder " + older.string() + " could not be read" +
                                       denied},
              warned);
    EXPECT_FALSE(fs::exists(base / "tumble.copying"));
}

// A copy that fails (here a file larger than the process may write, which
// holds for root too) makes no folder and leaves nothing half made: the
// next start copies the older folder after all.
TEST_F(AppData, ACopyThatFailsMakesNoFolderAndIsTriedAgainAtTheNextStart)
{
    const fs::path older = base / "Maker" / "Game";
    write(older / "settings.lua", "old settings");
    // 2 x 1,048,576 = 2,097,152 bytes, twice the limit set below, so the copy starts writing this
    // file and fails on the way.
    write(older / "replays" / "big.dat", std::string(size_t(2) << 20, 'r'));

    rlimit saved;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    rlimit small = saved;
    // Lowers the soft limit alone; the hard one stays, so the old value can be set again without
    // privileges.
    small.rlim_cur = rlim_t(1) << 20;
    if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < small.rlim_cur)
        GTEST_SKIP() << "the file size limit is already below 1 MiB";
    // By default this signal ends the process when a write passes the limit; ignored, the write
    // fails with EFBIG, which prepare() can report.
    void (*savedHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    std::string failure;
    // No assertion stands between here and the two restoring calls, as an early return would leave
    // the small limit to later tests.
    const std::string folder = AppDataFolder::prepare(base.string(), "tumble", "Maker", "Game", &failure);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ("", folder);
    EXPECT_EQ("the older folder " + older.string() + " could not be copied into it: replays/big.dat: " +
                  std::generic_category().message(EFBIG) + "; it is tried again at the next start",
              failure);
    EXPECT_FALSE(fs::exists(base / "tumble"));
    EXPECT_FALSE(fs::exists(base / "tumble.copying"));
    EXPECT_EQ(size_t(2) << 20, read(older / "replays" / "big.dat").size());

    // The limit is back, and as the failed try left no folder behind, this call copies again
    // instead of keeping what it finds.
    EXPECT_EQ((base / "tumble").string(), AppDataFolder::prepare(base.string(), "tumble", "Maker", "Game"));
    EXPECT_EQ("old settings", read(base / "tumble" / "settings.lua"));
    EXPECT_EQ(size_t(2) << 20, read(base / "tumble" / "replays" / "big.dat").size());
}

namespace
{

// Every log line while one lives.
class AllLog : public lang::log::Listener
{
public:
    AllLog() { lang::log::addListener(this); }
    ~AllLog() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& event) override { lines.push_back(event.message); }
    std::vector<std::string> lines;
};

} // namespace

// A data folder whose path leaves no room for the paths of its files would
// fail every save: it is not made, and the failure says why. Its length is
// measured, not tried: no exception (which logs itself) comes of it.
TEST_F(AppData, AFolderWhosePathIsTooLongIsNotUsed)
{
    // Pads one component so that the finished folder path has the asked length. With a base of 50
    // characters and 100 asked, 50 + 1 + 7 = 58 are fixed and 42 letters fill the rest. The asked
    // length must not be below the fixed part, as the unsigned difference would wrap.
    const auto baseOfFolder = [&](size_t folderLength) {
        const size_t fixed = base.string().size() + std::string("/").size() + std::string("/tumble").size();
        return (base / std::string(folderLength - fixed, 'd')).string();
    };
    struct Case
    {
        size_t folderLength;
        bool used;
    };
    const Case cases[] = {{100, true}, {214, true}, {215, false}, {4044, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderLength);
        std::string failure;
        std::string longBase = baseOfFolder(c.folderLength);
        // One component cannot hold such a length, as file systems commonly stop at 255
        // characters, so the long path is built from several.
        if (c.folderLength > 250) {
            // Components of at most 200 characters, 4,037 in all for 4,044.
            longBase = base.string();
            // Each turn adds a slash and up to 200 letters. From a base of 50 characters, 19 turns
            // of 201 reach 3,869, and the last adds a slash and 167 letters to arrive at 4,037.
            while (longBase.size() + 7 < c.folderLength)
                longBase += "/" + std::string(std::min<size_t>(200, c.folderLength - 7 - longBase.size() - 1), 'd');
        }
        ASSERT_EQ(c.folderLength, longBase.size() + 7);
        AllLog logged;
        const std::string folder = AppDataFolder::prepare(longBase, "tumble", "", "", &failure);
        EXPECT_TRUE(logged.lines.empty()) << logged.lines.front();
        if (c.used) {
            EXPECT_EQ(longBase + "/tumble", folder);
            EXPECT_TRUE(fs::is_directory(folder));
            continue;
        }
        EXPECT_EQ("", folder);
        EXPECT_EQ("its path of " + std::to_string(c.folderLength) +
                      " characters is too long for the paths of its files",
                  failure);
        EXPECT_FALSE(fs::exists(longBase));
    }
}

namespace
{

// Keeps the shell's log lines at ERROR and above.
class ErrorLog : public lang::log::Listener
{
public:
    ErrorLog() { lang::log::addListener(this); }
    ~ErrorLog() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& event) override
    {
        if (event.priority <= lang::log::ERROR)
            lines.push_back(event.message);
    }
    std::vector<std::string> lines;
};

} // namespace

typedef shelltest::ShellFixture NoAppDataFolder;

// When the data folder cannot be made the game runs without saving: one
// ERROR line names the folder it tried, and the application-data root names
// no folder, so that no save is read from or written to the working
// directory (or anywhere) instead.
TEST_F(NoAppDataFolder, TheRootNamesNoFolderAndTheFailureIsSaidOnce)
{
    // The data root is one value for the whole process, so it is kept here and set again at the
    // end.
    const std::string savedRoot = io::detail::appdataPath();
    std::filesystem::create_directories(root / "cwd");
    std::ofstream(root / "file") << "a file";
    struct Case
    {
        const char* what;
        std::string base;
        std::string logged;
    };
    // The first two fail on ENOTDIR, directly and several levels below the file. The third adds 2
    // x 201 + 7 = 409 characters to root, past the limit, with components short enough to be valid
    // names. The last has no base, so the line names no path.
    const Case cases[] = {
        {"data home is a file", (root / "file").string(),
         "Unable to make the application-data folder " + (root / "file" / "tumble").string() + " (" +
             std::generic_category().message(ENOTDIR) + "); the game runs without saving"},
        {"home under a file", (root / "file" / ".local" / "share").string(),
         "Unable to make the application-data folder " + (root / "file" / ".local" / "share" / "tumble").string() +
             " (" + std::generic_category().message(ENOTDIR) + "); the game runs without saving"},
        {"data home too long", (root / std::string(200, 'd') / std::string(200, 'd')).string(),
         "Unable to make the application-data folder " +
             (root / std::string(200, 'd') / std::string(200, 'd') / "tumble").string() + " (its path of " +
             std::to_string((root / std::string(200, 'd') / std::string(200, 'd') / "tumble").string().size()) +
             " characters is too long for the paths of its files); the game runs without saving"},
        {"no home", "",
         "No application-data folder: neither XDG_DATA_HOME nor HOME names an absolute folder; the game runs "
         "without saving"},
    };
    char cwd[4096];
    ASSERT_NE(nullptr, ::getcwd(cwd, sizeof cwd));
    // A relative path now lands in cwd, where the loop puts a settings.lua that a wrong read would
    // find.
    ASSERT_EQ(0, ::chdir((root / "cwd").c_str()));
    for (const Case& c : cases) {
        // Starts from a root that does point at the working directory, so the empty root checked
        // below must have been set by the shell.
        io::detail::setAppdataPath(".");
        std::ofstream(root / "cwd" / "settings.lua") << "the user's own";
        ErrorLog errors;
        appDataBase = c.base;
        make();
        ASSERT_TRUE(shell->start()) << c.what;
        EXPECT_EQ(std::vector<std::string>{c.logged}, errors.lines) << c.what;
        EXPECT_EQ("", io::detail::appdataPath()) << c.what;
        EXPECT_THROW(io::AppDataInputStream in("settings.lua"), io::IOException) << c.what;
        EXPECT_THROW(io::AppDataOutputStream out("settings.lua"), io::IOException) << c.what;
        shell.reset();
        // Listed after the shell is gone, so a file written during its shutdown would show too.
        EXPECT_EQ(std::vector<std::string>{"settings.lua"}, [&] {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(root / "cwd"))
                names.push_back(entry.path().filename().string());
            return names;
        }()) << c.what;
    }
    // Back before the fixture cleans up, as root/cwd is the working directory until then.
    EXPECT_EQ(0, ::chdir(cwd));
    io::detail::setAppdataPath(savedRoot);
}
