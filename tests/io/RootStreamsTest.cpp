/*
 * Checks the streams that open files by name below two roots, one for bundled content and one for
 * application data. Names are resolved against a root, and those that would leave it are refused
 * by the streams and by the file system's URI schemes alike. Writers fill a temporary file beside
 * the target, which takes the target's place only when the write is completed. The roots are
 * global to the process, so the fixture saves and restores them around each test; the tests that
 * change the working directory put that back too.
 */
#include "io/AppDataInputStream.h"
#include "io/AppDataOutputStream.h"
#include "io/BundleInputStream.h"
#include "io/IOException.h"
#include "io/URI.h"
#include "io/VFS.h"
#include "io/detail.h"
#include "lang/log.h"

#include "io/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using io::AppDataInputStream;
using io::AppDataOutputStream;
using io::BundleInputStream;

// Only an IOException is turned into text; another type passes through and fails the test. The
// marker for no exception can't be mistaken for a message, not even an empty one.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const io::IOException& e) {
        return e.what();
    }
    return "<no exception>";
}

// Reads in pieces of up to 256 bytes until read returns zero or less, so a negative result ends
// the loop just as the end of the file does.
std::string readAll(io::InputStream& in)
{
    std::string out;
    char buffer[256];
    for (int n; (n = in.read(buffer, sizeof buffer)) > 0;)
        out.append(buffer, size_t(n));
    return out;
}

// Registered exactly as long as it lives, so its scope decides which events are collected. The
// destructor unregisters it before the message list is destroyed, and no event can reach a dead
// list.
class CollectLog : public lang::log::Listener
{
public:
    CollectLog() { lang::log::addListener(this); }
    ~CollectLog() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& event) override { messages.push_back(event.message); }
    std::vector<std::string> messages;
};

// Both roots point into a fresh folder and are put back afterwards.
class Roots : public ::testing::Test
{
protected:
    // The old roots are read before they are replaced. The new ones differ on purpose in form: the
    // bundle root has no trailing slash, the application data root has one. secret.txt lies beside
    // both, so a name that climbs one level would reach it.
    void SetUp() override
    {
        ASSERT_FALSE(folder.path().empty());
        savedBundle = io::detail::bundlePath();
        savedAppdata = io::detail::appdataPath();
        mkdir(folder.file("bundle").c_str(), 0700);
        mkdir(folder.file("bundle/levels").c_str(), 0700);
        mkdir(folder.file("appdata").c_str(), 0700);
        folder.write("bundle/levels/a.lua", "level a");
        folder.write("secret.txt", "outside");
        io::detail::setBundlePath(folder.file("bundle"));
        io::detail::setAppdataPath(folder.file("appdata") + "/");
    }
    void TearDown() override
    {
        io::detail::setBundlePath(savedBundle);
        io::detail::setAppdataPath(savedAppdata);
    }
    testing_io::TempFolder folder;
    std::string savedBundle, savedAppdata;
};

// Uses no fixture, because it looks at the roots as the program starts with them. It holds in any
// test order only while other tests put the roots back.
TEST(RootDefaults, AreTheWorkingDirectory)
{
    EXPECT_EQ(io::detail::bundlePath(), ".");
    EXPECT_EQ(io::detail::appdataPath(), ".");
    EXPECT_EQ(io::detail::pathUnderRoot(".", "data/x"), "data/x");
    // One leading slash of a name means the root and not the file system's top, so both spellings
    // give the same relative path.
    EXPECT_EQ(io::detail::pathUnderRoot(".", "/data/x"), "data/x");
    // Slashes after the dot are one: the working directory, never "/".
    EXPECT_EQ(io::detail::pathUnderRoot(".//", "a"), "a");
    EXPECT_EQ(io::detail::pathUnderRoot(".///", "/data/x"), "data/x");
    EXPECT_EQ(io::detail::pathUnderRoot("/app/Resources", "/levels/a.lua"), "/app/Resources/levels/a.lua");
    EXPECT_EQ(io::detail::pathUnderRoot("/app/Resources", "levels\\a.lua"), "/app/Resources/levels/a.lua");
}

TEST_F(Roots, BundleNamesResolveUnderTheRoot)
{
    const std::string full = folder.file("bundle/levels/a.lua");
    // Four spellings of one file: in the third, "./" drops out and "x/.." cancels, though no
    // folder x exists. Names are folded as text before the disk is asked.
    for (const char* name : {"/levels/a.lua", "levels/a.lua", "levels/./x/../a.lua", "//levels/a.lua"}) {
        BundleInputStream in(name);
        EXPECT_EQ(in.toString(), full) << name;
        // Seven is the length of "level a"; the size is known before anything is read.
        EXPECT_EQ(in.available(), 7) << name;
        EXPECT_EQ(readAll(in), "level a") << name;
    }
    EXPECT_EQ(BundleInputStream::path(), folder.file("bundle"));
    // A missing file is reported with its full resolved path, not with the name that was asked
    // for.
    EXPECT_EQ(messageOf([] { BundleInputStream in("levels/missing.lua"); }),
              "Failed to open " + folder.file("bundle/levels/missing.lua") + " with errno 2 (" +
                  std::strerror(ENOENT) + ")");
}

TEST_F(Roots, NamesThatClimbAboveTheRootAreRefused)
{
    // What counts is where the folded name ends up: "a/../../secret.txt" goes down one level and
    // up two, which leaves "../secret.txt". Backslashes climb like slashes, and a leading slash
    // does not stop the climb.
    const char* names[] = {"../secret.txt", "a/../../secret.txt", "/../secret.txt", "..\\secret.txt",
                           "levels/../../secret.txt", "\\../secret.txt"};
    for (const char* name : names) {
        // The message repeats the name just as it was given, backslashes included, and then the
        // root.
        EXPECT_EQ(messageOf([&] { BundleInputStream in(name); }),
                  std::string("Refused to open ") + name + " outside " + folder.file("bundle"))
            << name;
        EXPECT_THROW(AppDataInputStream in(name), io::IOException) << name;
        EXPECT_THROW(AppDataOutputStream out(name), io::IOException) << name;
    }
    // The refusal must come before the temporary file is created; otherwise "../secret.txt" would
    // leave one beside the secret.
    EXPECT_FALSE(folder.exists("secret.txt.tmp"));
    // Dots inside names are not climbing.
    folder.write("bundle/..x", "dots");
    // Only a whole component of two dots climbs, so a check for names that begin with ".." would
    // wrongly refuse this one.
    BundleInputStream in("..x");
    EXPECT_EQ(readAll(in), "dots");
}

// With the default "." roots, names resolve against the working directory; a
// name that is still absolute after its leading slashes are dropped would
// replace the root, and is refused like a name that climbs.
TEST_F(Roots, UnderADotRootNamesStayInTheWorkingDirectory)
{
    mkdir(folder.file("cwd").c_str(), 0700);
    mkdir(folder.file("cwd/levels").c_str(), 0700);
    folder.write("cwd/levels/a.lua", "level a");
    char saved[4096];
    ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
    ASSERT_EQ(0, chdir(folder.file("cwd").c_str()));
    // Returns to the saved directory on every way out, including a failed ASSERT, which returns
    // early. It runs before the fixture is torn down, so the process no longer stands in the
    // temporary folder when that goes.
    struct Back
    {
        const char* to;
        ~Back() { EXPECT_EQ(0, chdir(to)); }
    } back{saved};

    const std::string outside = folder.file("secret.txt");
    // Four spellings of the working directory, which must all behave alike. The last must not be
    // shortened to "/".
    for (const char* root : {".", "./", "./.", ".//"}) {
        io::detail::setBundlePath(root);
        io::detail::setAppdataPath(root);
        struct Case
        {
            std::string name;
            bool opens;
        };
        // Two leading slashes still give a relative name, but three do not, nor do two
        // backslashes. The folder's own path is absolute, so putting "//" before it makes three
        // slashes as well.
        const Case cases[] = {
            {"levels/a.lua", true},         {"/levels/a.lua", true},    {"//levels/a.lua", true},
            {"./levels/a.lua", true},       {"levels/../levels/a.lua", true},
            {"///etc/hostname", false},     {"////etc/hostname", false}, {"\\\\etc/hostname", false},
            {"/\\\\etc/hostname", false}, {"//" + outside, false},    {"///" + outside, false},
        };
        for (const Case& c : cases) {
            const std::string where = std::string(root) + " + " + c.name;
            if (c.opens) {
                BundleInputStream bundle(c.name);
                EXPECT_EQ(readAll(bundle), "level a") << where;
                // The root leaves no trace in the resolved path: no "./" stays in front, whichever
                // spelling was set.
                EXPECT_EQ(bundle.toString(), "levels/a.lua") << where;
                AppDataInputStream appdata(c.name);
                EXPECT_EQ(readAll(appdata), "level a") << where;
                continue;
            }
            EXPECT_EQ(messageOf([&] { BundleInputStream in(c.name); }),
                      "Refused to open " + c.name + " outside " + root)
                << where;
            EXPECT_THROW(AppDataInputStream in(c.name), io::IOException) << where;
            EXPECT_THROW(AppDataOutputStream out(c.name), io::IOException) << where;
        }
        // The same names through the file system's schemes.
        EXPECT_EQ(messageOf([] { io::VFS::openRead(io::URI("bundle://///etc/hostname")); }),
                  std::string("Refused to open ///etc/hostname outside ") + root);
        EXPECT_THROW(io::VFS::openRead(io::URI("bundle:////" + outside)), io::IOException) << root;
        EXPECT_THROW(io::VFS::openRead(io::URI("appdata:////" + outside)), io::IOException) << root;
        EXPECT_THROW(io::VFS::openWrite(io::URI("appdata:////" + outside + ".new")), io::IOException) << root;
        lang::Ptr<io::InputStream> level = io::VFS::openRead(io::URI("bundle:///levels/a.lua"));
        EXPECT_EQ(readAll(*level), "level a") << root;
    }
    // Looked at once after all the roots: neither the target nor its temporary file may have been
    // made by a refused write.
    EXPECT_FALSE(folder.exists("secret.txt.new.tmp"));
    EXPECT_FALSE(folder.exists("secret.txt.new"));
}

// An empty root names no folder: nothing opens under it, not even in the
// working directory.
TEST_F(Roots, AnEmptyRootRefusesEveryName)
{
    char saved[4096];
    ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
    ASSERT_EQ(0, chdir(folder.path().c_str()));
    struct Back
    {
        const char* to;
        ~Back() { EXPECT_EQ(0, chdir(to)); }
    } back{saved};
    // A file that would be found if an empty root were taken for the working directory, so a wrong
    // open would succeed and be noticed.
    folder.write("settings.lua", "the working directory's");
    io::detail::setAppdataPath("");
    // The empty name is refused with the same text, which then reads "Refused to open : there is
    // no folder to open it in".
    for (const char* name : {"settings.lua", "/settings.lua", ""}) {
        EXPECT_EQ(messageOf([&] { AppDataInputStream in(name); }),
                  std::string("Refused to open ") + name + ": there is no folder to open it in")
            << name;
        EXPECT_THROW(AppDataOutputStream out(name), io::IOException) << name;
    }
    EXPECT_THROW(io::VFS::openWrite(io::URI("appdata:///settings.lua")), io::IOException);
    // The refused writers made no temporary file and did not touch the one that was there.
    EXPECT_FALSE(folder.exists("settings.lua.tmp"));
    EXPECT_EQ(folder.read("settings.lua"), "the working directory's");
}

// Below a root of its own, extra leading slashes stay inside it.
TEST_F(Roots, ManyLeadingSlashesStayBelowAnAbsoluteRoot)
{
    folder.write("bundle/x.txt", "x");
    for (const char* name : {"x.txt", "///x.txt", "////x.txt", "\\\\x.txt"}) {
        BundleInputStream in(name);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // path begins with the root and a slash. Under a "." root some of these names are refused;
        // here the root stays in front of them.
        EXPECT_EQ(in.toString().rfind(folder.file("bundle") + "/", 0), 0u) << in.toString();
        EXPECT_EQ(readAll(in), "x") << name;
    }
}

// Follows one save from start to end: the data collects in the ".tmp" file, and leaving the scope
// publishes it under the real name.
TEST_F(Roots, SafeWritePublishesExactlyTheBytesWritten)
{
    // The old text is longer than the new one, so a writer that overwrote it in place without
    // truncating would leave a tail behind.
    folder.write("appdata/settings.lua", "old settings that are longer");
    const std::string target = folder.file("appdata") + "/settings.lua";
    {
        AppDataOutputStream out("/settings.lua");
        EXPECT_EQ(out.toString(), target);
        EXPECT_TRUE(folder.exists("appdata/settings.lua.tmp"));
        out.write("new", 3);
        out.write(" one", 4);
        // Readers still see the complete old file while the new one is being written.
        EXPECT_EQ(folder.read("appdata/settings.lua"), "old settings that are longer");
    }
    EXPECT_EQ(folder.read("appdata/settings.lua"), "new one");
    EXPECT_FALSE(folder.exists("appdata/settings.lua.tmp"));

    AppDataInputStream in("settings.lua");
    EXPECT_EQ(in.toString(), target);
    EXPECT_EQ(readAll(in), "new one");
    EXPECT_EQ(AppDataInputStream::path(), folder.file("appdata") + "/");
    EXPECT_EQ(AppDataOutputStream::path(), folder.file("appdata") + "/");

    // close() publishes at once and reports success by not throwing.
    AppDataOutputStream early("early.lua");
    early.write("e", 1);
    early.close();
    // The writer is still in scope here, so it was close and not the destructor that published the
    // file.
    EXPECT_EQ(folder.read("appdata/early.lua"), "e");
    EXPECT_FALSE(folder.exists("appdata/early.lua.tmp"));
}

// The destructor publishes on a normal exit, as the test before shows, so it has to tell that from
// an exception passing through. Here it must drop the four bytes and remove the temporary file;
// otherwise half a save would replace a complete one.
TEST_F(Roots, AbandonedWriterLeavesTheEarlierFile)
{
    folder.write("appdata/highscores.lua", "complete scores");
    try {
        AppDataOutputStream out("highscores.lua");
        out.write("half", 4);
        throw std::runtime_error("serialiser failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(folder.read("appdata/highscores.lua"), "complete scores");
    EXPECT_FALSE(folder.exists("appdata/highscores.lua.tmp"));
}

TEST_F(Roots, SafeWriteFailures)
{
    // The message names the file the caller wanted, not the temporary one that could not be
    // created.
    const std::string target = folder.file("appdata") + "/no/such/dir/x.lua";
    EXPECT_EQ(messageOf([] { AppDataOutputStream out("no/such/dir/x.lua"); }),
              "Failed to open " + target + " for writing, with errno 2 (" + std::strerror(ENOENT) + ")");

    // A target that is a non-empty folder cannot be replaced: the failure is
    // logged, the folder stays and the temporary file goes.
    mkdir(folder.file("appdata/busy").c_str(), 0700);
    folder.write("appdata/busy/keep", "k");
    {
        // The listener surrounds the inner scope because the failure happens when the writer is
        // destroyed. A destructor can't usefully throw, so the log is the only place where this
        // failure shows.
        CollectLog log;
        {
            AppDataOutputStream out("busy");
            out.write("data", 4);
        }
        bool logged = false;
        for (const auto& m : log.messages)
            logged = logged || m.find("Failed to save " + folder.file("appdata") + "/busy") == 0;
        EXPECT_TRUE(logged);
    }
    EXPECT_EQ(folder.read("appdata/busy/keep"), "k");
    EXPECT_FALSE(folder.exists("appdata/busy.tmp"));

    AppDataOutputStream out("busy");
    out.write("data", 4);
    // With an explicit close the same failure reaches the caller as an exception. Code that must
    // know whether its save succeeded has to call close and not rely on the destructor.
    EXPECT_THROW(out.close(), io::IOException);
    EXPECT_FALSE(folder.exists("appdata/busy.tmp"));
}

// Whatever stands at the temporary name is replaced by a new file of the
// folder's own: nothing is written through a link or into a file that other
// names share, and a named pipe neither blocks the save nor becomes the save.
TEST_F(Roots, TheTemporaryFileIsAlwaysMadeNew)
{
    const std::string temporary = folder.file("appdata/settings.lua.tmp");
    const std::string outside = folder.file("secret.txt");
    struct Case
    {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a link to a file outside", [&] { ASSERT_EQ(::symlink(outside.c_str(), temporary.c_str()), 0); }},
        {"a link to a missing file outside",
         [&] { ASSERT_EQ(::symlink(folder.file("made-outside").c_str(), temporary.c_str()), 0); }},
        {"a hard link of a file outside", [&] { ASSERT_EQ(::link(outside.c_str(), temporary.c_str()), 0); }},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0); }},
        {"a file left by a killed save", [&] { folder.write("appdata/settings.lua.tmp", "half a save, longer"); }},
    };
    for (const Case& c : cases) {
        // Each case starts from the same files, so damage done by an earlier one can't hide or
        // cause a failure in a later one.
        folder.write("appdata/settings.lua", "old");
        folder.write("secret.txt", "outside");
        std::remove(folder.file("made-outside").c_str());
        c.make();
        // Opens a pipe that a save is stuck on after a while, so that the
        // test fails instead of hanging.
        std::atomic<bool> done{false};
        // Opening a pipe for writing blocks until it has a reader. This thread polls every 20 ms
        // and, if the save is not done after 30 seconds, becomes that reader.
        std::thread release([&] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!done && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Without O_NONBLOCK this open could itself wait for a writer. With it, opening for
            // reading returns at once.
            const int fd = done ? -1 : ::open(temporary.c_str(), O_RDONLY | O_NONBLOCK);
            // The reading end stays open until the save is over, because writing to a pipe without
            // a reader raises SIGPIPE, which by default ends the process.
            while (fd >= 0 && !done)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (fd >= 0)
                ::close(fd);
        });
        // An exception must not get past this point: destroying a thread that was not joined ends
        // the whole program.
        EXPECT_NO_THROW({
            AppDataOutputStream out("settings.lua");
            out.write("new", 3);
            out.close();
        }) << c.what;
        // Set before the join, which would otherwise wait out the 30 seconds, and without end if
        // the thread had opened the pipe.
        done = true;
        release.join();
        struct stat st;
        // lstat looks at the name itself; stat would follow a link and report the regular file
        // behind it.
        ASSERT_EQ(::lstat(folder.file("appdata/settings.lua").c_str(), &st), 0) << c.what;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
        // Had the hard link been reused, the saved file would share its data with secret.txt and
        // the count would be 2.
        EXPECT_EQ(st.st_nlink, 1u) << c.what;
        EXPECT_EQ(folder.read("appdata/settings.lua"), "new") << c.what;
        EXPECT_EQ(folder.read("secret.txt"), "outside") << c.what;
        EXPECT_FALSE(folder.exists("made-outside")) << c.what;
        // Again lstat, so that a dangling link left behind counts as still there.
        EXPECT_NE(::lstat(temporary.c_str(), &st), 0) << c.what;
    }
}

// A folder at the temporary name is not removed: the save fails, naming the
// target and the reason, and the earlier file stays.
TEST_F(Roots, AFolderAtTheTemporaryNameFailsTheSave)
{
    folder.write("appdata/settings.lua", "old");
    mkdir(folder.file("appdata/settings.lua.tmp").c_str(), 0700);
    folder.write("appdata/settings.lua.tmp/inside", "kept");
    // The save fails as soon as the writer is made, before any data is accepted.
    EXPECT_EQ(messageOf([] { AppDataOutputStream out("settings.lua"); }),
              "Failed to open " + folder.file("appdata") + "/settings.lua for writing, with errno " +
                  std::to_string(EISDIR) + " (" + std::strerror(EISDIR) + ")");
    EXPECT_EQ(folder.read("appdata/settings.lua"), "old");
    EXPECT_EQ(folder.read("appdata/settings.lua.tmp/inside"), "kept");
}

} // namespace

namespace
{

// A socket file bound at path; -1 when it cannot be made.
int boundSocket(const std::string& path)
{
    // Binding is what creates the socket file. On success the caller owns the descriptor and must
    // close it; on failure nothing stays open.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating zero must fit the fixed array, so a path exactly as long as the
    // array is refused too. The copy below relies on this check.
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Content and save files are regular files: anything else in their place is
// refused at once, naming it, instead of waiting for a named pipe's writer or
// reading a device without end. A link to a regular file is read as usual.
TEST_F(Roots, OnlyRegularFilesAreOpened)
{
    struct Case
    {
        const char* name;
        const char* kind; // null: read as the file a.lua
    };
    // The kind reported is that of the file a link leads to: "to-pipe" counts as a pipe, and
    // "zero" and "null", links into /dev, count as devices.
    const Case cases[] = {
        {"pipe", "a named pipe"},     {"zero", "a device"},       {"null", "a device"},
        {"socket", "a socket"},       {"to-pipe", "a named pipe"}, {"to-a.lua", nullptr},
    };
    std::vector<int> sockets;
    for (const char* root : {"bundle", "appdata"}) {
        const std::string at = std::string(root) + "/";
        ASSERT_EQ(mkfifo(folder.file(at + "pipe").c_str(), 0600), 0);
        ASSERT_EQ(symlink("/dev/zero", folder.file(at + "zero").c_str()), 0);
        ASSERT_EQ(symlink("/dev/null", folder.file(at + "null").c_str()), 0);
        // A relative link target is resolved from the folder the link lies in, so each root's link
        // leads to its own pipe.
        ASSERT_EQ(symlink("pipe", folder.file(at + "to-pipe").c_str()), 0);
        folder.write(at + "a.lua", "level a");
        ASSERT_EQ(symlink("a.lua", folder.file(at + "to-a.lua").c_str()), 0);
        sockets.push_back(boundSocket(folder.file(at + "socket")));
        ASSERT_GE(sockets.back(), 0);
    }
    for (const Case& c : cases) {
        for (const char* root : {"bundle", "appdata"}) {
            SCOPED_TRACE(std::string(root) + "/" + c.name);
            const std::string path = folder.file(std::string(root) + "/" + c.name);
            std::string message, content;
            // Each open runs under a helper that is given the root's pipe and tells whether the
            // call ended by itself, so a blocking open fails the test instead of hanging it.
            const bool ended = testing_io::endsWithoutAWriter(folder.file(std::string(root) + "/pipe"), [&] {
                try {
                    // One read: a device read to its end would not end.
                    char buffer[4096];
                    int n = 0;
                    if (std::string(root) == "bundle") {
                        BundleInputStream in(c.name);
                        n = in.read(buffer, int(sizeof buffer));
                    } else {
                        AppDataInputStream in(c.name);
                        n = in.read(buffer, int(sizeof buffer));
                    }
                    // A negative result is clamped to zero first, since converting it to size_t
                    // would make an enormous length.
                    content.assign(buffer, size_t(n > 0 ? n : 0));
                } catch (const io::IOException& e) {
                    // The text is kept for the checks below, where an empty message means that the
                    // open was allowed.
                    message = e.what();
                }
            });
            EXPECT_TRUE(ended) << "the open waited for the pipe's writer";
            if (c.kind) {
                EXPECT_EQ(message, "Failed to open " + path + ": it is " + c.kind + ", not a regular file");
            } else {
                EXPECT_EQ(message, "");
                EXPECT_EQ(content, "level a");
            }
        }
    }
    for (int fd : sockets)
        close(fd);
}
