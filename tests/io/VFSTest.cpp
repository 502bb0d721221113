/*
 * Exercises the process-wide virtual file system against real files in a fresh temporary
 * directory. The fixture points the bundle and appdata paths into that directory; tests then put
 * files there, link prefixes or register scheme handlers, open URIs and compare the text read or
 * the exact exception message. The two paths are restored after each test, but links and handlers
 * are not. Some tests also open through a handler from several threads at once, or from inside
 * another handler.
 */
#include "io/VFS.h"

#include "io/BundleInputStream.h"
#include "io/IOException.h"
#include "io/detail.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Links and handlers live for the whole process, so every test links its own
// prefixes and registers its own schemes.
class VFSTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tumble-vfs-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_root = pattern;
        // Both paths are read before they are overwritten below, so that TearDown can put back
        // what was in force.
        m_savedBundle = io::detail::bundlePath();
        m_savedAppdata = io::detail::appdataPath();
        makeDir("bundle");
        makeDir("appdata");
        io::detail::setBundlePath(m_root + "/bundle");
        io::detail::setAppdataPath(m_root + "/appdata");
    }

    void TearDown() override
    {
        io::detail::setBundlePath(m_savedBundle);
        io::detail::setAppdataPath(m_savedAppdata);
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // Makes one level only, so the parent must exist. The result is ignored, which lets put() ask
    // again for folders that are already there.
    void makeDir(const std::string& relative) { mkdir((m_root + "/" + relative).c_str(), 0700); }

    // Writes root/relative, making its folders.
    void put(const std::string& relative, const std::string& content)
    {
        // For "bundle/one/deeper/x" this makes "bundle", "bundle/one" and "bundle/one/deeper" in
        // that order, each parent before its child.
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
            makeDir(relative.substr(0, slash));
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(m_root + "/" + relative, std::ios::binary) << content;
    }

    // Reads from disk without going through the VFS, to check what a write left behind. A missing
    // file gives the same empty string as an empty one; use exists() to tell them apart.
    std::string file(const std::string& relative) const
    {
        std::ifstream in(m_root + "/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool exists(const std::string& relative) const
    {
        struct stat st;
        return stat((m_root + "/" + relative).c_str(), &st) == 0;
    }

    // Takes the length from available() and reads it in one call, so it suits streams that know
    // their whole size up front. An exception from openRead passes through to the caller.
    static std::string readAll(const io::URI& uri)
    {
        lang::Ptr<io::InputStream> in = io::VFS::openRead(uri);
        std::string text(static_cast<size_t>(in->available()), '\0');
        if (!text.empty())
            text.resize(static_cast<size_t>(in->read(&text[0], static_cast<int>(text.size()))));
        return text;
    }

    // Turns an IOException into its message so that tests can compare exact texts. If f returns
    // normally, the marker below makes the comparison fail with a readable value; other exception
    // types are not caught here.
    template <class F> static std::string ioError(F f)
    {
        try {
            f();
        } catch (const io::IOException& e) {
            return e.what();
        }
        return "(no exception)";
    }

    // Absolute and without a trailing slash, so users of it add the "/" themselves.
    std::string m_root;

private:
    std::string m_savedBundle;
    std::string m_savedAppdata;
};

} // namespace

TEST_F(VFSTest, LinkedPrefixReadsFromTheBundle)
{
    put("bundle/data/levels/e1/l1.lua", "level one");
    // The target comes first and the prefix second. What follows the prefix, here "e1/l1.lua", is
    // appended to the target.
    io::VFS::link(io::URI("bundle:///data/levels/"), "/levels/");
    // The query and fragment do not reach the handler.
    for (const char* text : {"/levels/e1/l1.lua", "vfs:///levels/e1/l1.lua", "/levels/e1/l1.lua?x=1#top"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ("level one", readAll(io::URI(text)));
    }
    lang::Ptr<io::InputStream> in = io::VFS::openRead(io::URI("/levels/e1/l1.lua"));
    EXPECT_EQ(m_root + "/bundle/data/levels/e1/l1.lua", in->toString());
}

TEST_F(VFSTest, UnresolvedPathsNameTheUri)
{
    // Matches none of the cases below, so they fail although a link exists.
    io::VFS::link(io::URI("bundle:///x/"), "/unresolved-only/");
    struct Case
    {
        const char* uri;
        const char* message;
    };
    const Case cases[] = {
        {"/other/x.lua", "Unable to resolve vfs path \"/other/x.lua\""},
        {"vfs:///other/x.lua", "Unable to resolve vfs path \"vfs:///other/x.lua\""},
        {"", "Unable to resolve vfs path \"\""},
        {"relative/x.lua", "Unable to resolve vfs path \"relative/x.lua\""},
        {"vfs:levels/x", "Unable to resolve vfs path \"vfs:levels/x\""}, // opaque: no path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(c.message, ioError([&] { io::VFS::openRead(io::URI(c.uri)); }));
        // Reading and writing must give the same text, quoting the URI exactly as it was passed
        // in.
        EXPECT_EQ(c.message, ioError([&] { io::VFS::openWrite(io::URI(c.uri)); }));
    }
}

TEST_F(VFSTest, LongestLinkedPrefixWinsAndRelinkingReplaces)
{
    // Through the short prefix "/lp/" the path "/lp/deeper/x" would lead to this file, so reading
    // "two" below proves that the longer prefix won.
    put("bundle/one/deeper/x", "one");
    put("bundle/two/x", "two");
    put("bundle/three/x", "three");
    io::VFS::link(io::URI("bundle:///one/"), "/lp/");
    io::VFS::link(io::URI("bundle:///two/"), "/lp/deeper/");
    EXPECT_EQ("two", readAll(io::URI("/lp/deeper/x")));
    // Linking the same prefix again drops the target in "two"; the path now leads to
    // bundle/one/deeper/x.
    io::VFS::link(io::URI("bundle:///one/deeper/"), "/lp/deeper/");
    EXPECT_EQ("one", readAll(io::URI("/lp/deeper/x")));
    // A whole path can be linked too, and is tried first.
    io::VFS::link(io::URI("bundle:///three/x"), "/lp/deeper/x");
    EXPECT_EQ("three", readAll(io::URI("/lp/deeper/x")));
}

TEST_F(VFSTest, LinkChainsAreFollowed)
{
    put("bundle/end/sub/f.txt", "chained");
    put("appdata/saves/f.txt", "saved");
    io::VFS::link(io::URI("/chain2/sub/"), "/chain1/");
    io::VFS::link(io::URI("vfs:///chain3/"), "/chain2/");
    io::VFS::link(io::URI("bundle:///end/"), "/chain3/");
    EXPECT_EQ("chained", readAll(io::URI("/chain1/f.txt")));
    io::VFS::link(io::URI("appdata:///saves/"), "/chain4/");
    io::VFS::link(io::URI("/chain4/"), "/chain5/");
    EXPECT_EQ("saved", readAll(io::URI("vfs:///chain5/f.txt")));
}

TEST_F(VFSTest, CyclicLinksFailInsteadOfLooping)
{
    io::VFS::link(io::URI("/cycle-b/"), "/cycle-a/");
    io::VFS::link(io::URI("vfs:///cycle-a/"), "/cycle-b/");
    // "/grow/x" becomes "/grow/grow/x", then "/grow/grow/grow/x". Looking for a path seen before
    // would not stop this. The message expected below still quotes the path first asked for.
    io::VFS::link(io::URI("/grow/grow/"), "/grow/"); // never repeats, grows every time
    EXPECT_EQ("Link cycle while resolving vfs path \"/cycle-a/x\"",
              ioError([] { io::VFS::openRead(io::URI("/cycle-a/x")); }));
    EXPECT_EQ("Link cycle while resolving vfs path \"/grow/x\"",
              ioError([] { io::VFS::openWrite(io::URI("/grow/x")); }));
}

TEST_F(VFSTest, BuiltInSchemesBypassTheLinks)
{
    put("bundle/a.txt", "bundle a");
    put("appdata/settings.lua", "settings");
    put("plain/x", "plain x");
    EXPECT_EQ("bundle a", readAll(io::URI("bundle:///a.txt")));
    EXPECT_EQ("settings", readAll(io::URI("appdata:///settings.lua")));
    // m_root starts with "/", so this gives three slashes and an empty host.
    EXPECT_EQ("plain x", readAll(io::URI("file://" + m_root + "/plain/x")));
    EXPECT_EQ("plain x", readAll(io::URI("file://ignored-host" + m_root + "/plain/x")));
    EXPECT_EQ("plain x", readAll(io::URI("file:" + m_root + "/plain/x"))); // opaque, absolute
}

// A link of "/" catches every absolute scheme-less path that no longer prefix
// claims. Run in a child process: the link would stay for later tests.
TEST_F(VFSTest, RootLinkCatchesEveryAbsolutePath)
{
    // The exit code carries the result, because a failed expectation inside the child would not be
    // counted in the parent. The second check shows that a path without a leading slash stays
    // unresolved even with a link of "/".
    put("bundle/fallback/any/where.txt", "fallback");
    EXPECT_EXIT(
        {
            io::VFS::link(io::URI("bundle:///fallback/"), "/");
            bool ok = readAll(io::URI("/any/where.txt")) == "fallback" &&
                      ioError([] { io::VFS::openRead(io::URI("any/where.txt")); }) ==
                          "Unable to resolve vfs path \"any/where.txt\"";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(VFSTest, FileSchemeOpaqueRelativePathUsesTheWorkingDirectory)
{
    // The process id keeps test programs running in the same directory from using each other's
    // file.
    const std::string name = "tumble-vfs-relative-" + std::to_string(getpid()) + ".txt";
    std::ofstream(name) << "relative";
    EXPECT_EQ("relative", readAll(io::URI("file:" + name)));
    {
        // The enclosing block drops the stream before the file is read back.
        lang::Ptr<io::OutputStream> out = io::VFS::openWrite(io::URI("file:" + name));
        out->write("rewritten", 9);
    }
    EXPECT_EQ("rewritten", readAll(io::URI("file:" + name)));
    // The file lies in the working directory, outside m_root, so TearDown would not remove it.
    std::remove(name.c_str());
}

TEST_F(VFSTest, SchemesAreMatchedInLowerCaseOnly)
{
    put("bundle/a.txt", "a");
    struct Case
    {
        const char* uri;
        const char* message;
    };
    const Case readCases[] = {
        {"BUNDLE:///a.txt", "Unsupported read scheme: \"BUNDLE\" while trying to open: \"BUNDLE:///a.txt\""},
        {"http://h/a.txt", "Unsupported read scheme: \"http\" while trying to open: \"http://h/a.txt\""},
        {"MyScheme:///x", "Unsupported read scheme: \"MyScheme\" while trying to open: \"MyScheme:///x\""},
    };
    io::VFS::addSchemeReadHandler("MyScheme", [](const io::URI& uri) -> io::InputStream* {
        return new io::BundleInputStream("a.txt" + uri.query());
    });
    for (const Case& c : readCases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(c.message, ioError([&] { io::VFS::openRead(io::URI(c.uri)); }));
    }
    EXPECT_EQ("a", readAll(io::URI("myscheme:///x")));
    // A link target may name a handler's scheme; the resolved text reaches it.
    io::VFS::link(io::URI("myscheme:///"), "/mine/");
    EXPECT_EQ("a", readAll(io::URI("/mine/x")));

    // Read handlers do not serve writes, and the bundle accepts none, so both cases fail and the
    // file must keep its content.
    const Case writeCases[] = {
        {"bundle:///a.txt", "Unsupported write scheme: \"bundle\" while trying to open: \"bundle:///a.txt\""},
        {"myscheme:///x", "Unsupported write scheme: \"myscheme\" while trying to open: \"myscheme:///x\""},
    };
    for (const Case& c : writeCases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(c.message, ioError([&] { io::VFS::openWrite(io::URI(c.uri)); }));
    }
    EXPECT_EQ("a", file("bundle/a.txt"));
}

TEST_F(VFSTest, AppDataWritesSafelyAndStaysInsideItsRoot)
{
    {
        // The stream reports the final path even while it is being written. The block ends before
        // the checks, which look at the file once the stream is released and expect no ".tmp" file
        // beside it.
        lang::Ptr<io::OutputStream> out = io::VFS::openWrite(io::URI("appdata:///settings.lua"));
        out->write("abc", 3);
        EXPECT_EQ(m_root + "/appdata/settings.lua", out->toString());
    }
    EXPECT_EQ("abc", file("appdata/settings.lua"));
    EXPECT_FALSE(exists("appdata/settings.lua.tmp"));
    EXPECT_EQ("abc", readAll(io::URI("appdata:///settings.lua")));

    // This file really exists one level above both roots, so the opens below cannot fail merely
    // because their target is missing.
    put("outside.txt", "secret");
    for (const char* uri : {"appdata:///../outside.txt", "appdata:///a/../../outside.txt", "bundle:///../outside.txt"}) {
        SCOPED_TRACE(uri);
        EXPECT_THROW(io::VFS::openRead(io::URI(uri)), io::IOException);
    }
    EXPECT_THROW(io::VFS::openWrite(io::URI("appdata:///../escaped.txt")), io::IOException);
    EXPECT_FALSE(exists("escaped.txt"));
    EXPECT_FALSE(exists("escaped.txt.tmp"));
}

TEST_F(VFSTest, MissingFilesFailInTheirStream)
{
    io::VFS::link(io::URI("bundle:///nothing/"), "/missing/");
    // The link resolves here, so the failure comes from opening the file, and the message quotes
    // the path on disk rather than the URI.
    const std::string message = ioError([] { io::VFS::openRead(io::URI("/missing/x.lua")); });
    const std::string missing = " (" + std::string(std::strerror(ENOENT)) + ")";
    EXPECT_EQ("Failed to open " + m_root + "/bundle/nothing/x.lua with errno 2" + missing, message);
    EXPECT_EQ("Failed to open " + m_root + "/absent with errno 2" + missing,
              ioError([&] { io::VFS::openRead(io::URI("file://" + m_root + "/absent")); }));
}

namespace
{

// Threads currently inside slowHandler, and below it the highest number seen at once.
std::atomic<int> s_inside(0);
std::atomic<int> s_mostInside(0);

io::InputStream* slowHandler(const io::URI&)
{
    int now = ++s_inside;
    int most = s_mostInside.load();
    // A failed exchange reloads most, so the loop ends once this thread's count is stored or
    // another has stored one at least as high. With now at 2 and most at 1, a rival's 3 ends it
    // without a write.
    while (now > most && !s_mostInside.compare_exchange_weak(most, now)) {
    }
    // Staying inside for a moment gives the other threads a chance to overlap if opens were not
    // serialised.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --s_inside;
    return new io::BundleInputStream("a.txt");
}

// Opens through another scheme from inside a handler: the lock is recursive.
io::InputStream* nestedHandler(const io::URI&)
{
    // Opened only to enter openRead again while the outer open is still running; a plain mutex
    // would block here for good.
    lang::Ptr<io::InputStream> inner = io::VFS::openRead(io::URI("bundle:///a.txt"));
    return new io::BundleInputStream("a.txt");
}

} // namespace

TEST_F(VFSTest, OpensAreSerialisedAndMayNest)
{
    put("bundle/a.txt", "a");
    io::VFS::addSchemeReadHandler("slow", slowHandler);
    io::VFS::addSchemeReadHandler("nested", nestedHandler);
    EXPECT_EQ("a", readAll(io::URI("nested:///x")));

    std::vector<std::thread> threads;
    std::atomic<int> opened(0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                if (io::VFS::openRead(io::URI("slow:///x")))
                    ++opened;
            }
        });
    }
    // All threads must finish before the counters are read and before opened, which they hold by
    // reference, goes out of scope. Four threads with five opens each give 20.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(20, opened.load());
    EXPECT_EQ(1, s_mostInside.load());
}

TEST_F(VFSTest, NullHandlerRemovesTheScheme)
{
    put("bundle/a.txt", "a");
    // Added as "Removable" and removed as "removable": both calls reach the same entry. Afterwards
    // the error is the one an unknown scheme gets.
    io::VFS::addSchemeReadHandler("Removable", [](const io::URI&) -> io::InputStream* {
        return new io::BundleInputStream("a.txt");
    });
    EXPECT_EQ("a", readAll(io::URI("removable:///x")));
    io::VFS::addSchemeReadHandler("removable", nullptr);
    EXPECT_EQ("Unsupported read scheme: \"removable\" while trying to open: \"removable:///x\"",
              ioError([] { io::VFS::openRead(io::URI("removable:///x")); }));
}
