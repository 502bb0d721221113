/*
 * Checks the streams over files: opening, reading, seeking and writing, and the exact text of
 * their errors. The FileStreams fixture gives each of its tests a temporary folder with a file of
 * 100 bytes in which byte i has the value i, so a byte read back tells its position. Errors are
 * caught by messageOf and compared whole, with the system's reason taken from strerror. The tests
 * need Linux, since they use /dev/full and /proc/self/fd.
 */
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileInputStream.h"
#include "io/FileOutputStream.h"
#include "io/IOException.h"
#include "io/PathName.h"
#include "io/SafeFileOutputStream.h"

#include "io/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using io::FileInputStream;
using io::FileOutputStream;
using io::InputStream;

// The streams are created inside f, so a constructor that throws is caught as well as a failing
// read or write.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const io::IOException& e) {
        return e.what();
    }
    return "<no exception>";
}

class FileStreams : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without its folder.
        ASSERT_FALSE(folder.path().empty());
        std::string content;
        for (int i = 0; i < 100; ++i)
            content.push_back(char(i));
        folder.write("hundred.bin", content);
    }
    testing_io::TempFolder folder;
};

TEST_F(FileStreams, OpenFailuresNameThePath)
{
    // Relative names are kept as given (after normalisation); the error
    // number comes with the system's reason.
    const std::string missing = " (" + std::string(std::strerror(ENOENT)) + ")";
    EXPECT_EQ(messageOf([] { FileInputStream in("x.bin"); }), "Failed to open x.bin with errno 2" + missing);
    EXPECT_EQ(messageOf([] { FileInputStream in("no/such/./x.bin"); }),
              "Failed to open no/such/x.bin with errno 2" + missing);
    // On Linux a plain open for reading succeeds on a folder, so the stream has to detect this
    // case itself and report EISDIR, which is 21.
    EXPECT_EQ(messageOf([&] { FileInputStream in(folder.path()); }),
              "Failed to open " + folder.path() + " with errno 21 (" + std::strerror(EISDIR) + ")");
    EXPECT_EQ(messageOf([] { FileOutputStream out("no/such/folder/y.bin"); }),
              "Failed to open no/such/folder/y.bin for writing with errno 2" + missing);

    struct Case
    {
        size_t length;
        bool shortened;
    };
    // 128 characters is the longest name shown whole. A longer one becomes "... " and its last 124
    // characters, which makes 128 again.
    const Case cases[] = {{128, false}, {129, true}, {130, true}};
    for (const auto& c : cases) {
        // "missing/" has 8 characters, and the rest is filled up to the wanted length. The part
        // after the slash stays below the system's limit for a file name, so the error remains
        // ENOENT.
        const std::string name = "missing/" + std::string(c.length - 8, 'q');
        ASSERT_EQ(name.size(), c.length);
        const std::string shown = c.shortened ? "... " + name.substr(name.size() - 124) : name;
        EXPECT_EQ(messageOf([&] { FileInputStream in(name); }), "Failed to open " + shown + " with errno 2" + missing)
            << c.length;
        EXPECT_EQ(messageOf([&] { FileOutputStream out(name); }),
                  "Failed to open " + shown + " for writing with errno 2" + missing)
            << c.length;
    }
}

// Every stream's failed open gives the system's reason after the error
// number: here a link that leads back to itself.
TEST_F(FileStreams, AFailedOpenNamesTheSystemsReason)
{
    const std::string loop = folder.file("loop");
    // The target is relative to the link's own folder, so the link names itself and following it
    // ends in ELOOP.
    ASSERT_EQ(0, ::symlink("loop", loop.c_str()));
    const std::string errno40 = " with errno " + std::to_string(ELOOP) + " (" + std::strerror(ELOOP) + ")";
    struct Case
    {
        const char* what;
        std::function<void()> open;
        std::string said;
    };
    // The safe stream takes folder and file name apart and meets the loop while resolving the
    // folder. Its message shows the joined path and has a comma before the error number.
    const Case cases[] = {
        {"reading", [&] { FileInputStream in(loop); }, "Failed to open " + loop + errno40},
        {"writing", [&] { FileOutputStream out(loop); }, "Failed to open " + loop + " for writing" + errno40},
        {"a safe write below it", [&] { io::SafeFileOutputStream out(loop, "x.lua"); },
         "Failed to open " + loop + "/x.lua for writing," + errno40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf(c.open), c.said) << c.what;
}

// Byte counts print whole, however large ("Failed to write 9368940 bytes",
// never "9.36894e+06").
TEST_F(FileStreams, ByteCountsInMessagesAreWholeNumbers)
{
    const int count = 9368940;
    const std::vector<char> bytes(size_t(count), 'b');
    const std::string fifo = folder.file("fifo");
    // Nobody writes to this pipe. It serves the skip case, because a pipe has no position that
    // could be moved.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    struct Case
    {
        const char* what;
        std::function<void()> fail;
        std::string said;
    };
    const Case cases[] = {
        {"a full device",
         [&] {
             FileOutputStream out("/dev/full");
             // Far more than an output buffer holds, so the device refuses the bytes during write
             // and not only at close.
             out.write(bytes.data(), count);
         },
         "Failed to write 9368940 bytes to /dev/full"},
        {"a skip on a pipe",
         [&] {
             FileInputStream in(fifo);
             in.skip(count);
         },
         "Failed to skip 9368940 bytes from " + fifo},
        {"no bytes to a safe write",
         [&] {
             io::SafeFileOutputStream out(folder.path(), "x.lua");
             // Null data with a positive count is an error, and the message still gives the count
             // that was asked for.
             out.write(nullptr, count);
         },
         "Failed to write 9368940 bytes to " + folder.file("x.lua")},
        {"no bytes to memory", [&] { io::ByteArrayOutputStream().write(nullptr, count); },
         "Failed to write 9368940 bytes to ByteArrayOutputStream"},
        {"a path of two million characters", [&] { io::PathName(std::string(2000000, 'x')); },
         "Path name buffer overflow, 2000003 bytes. Initial path name was \"\"."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf(c.fail), c.said) << c.what;
}

TEST_F(FileStreams, ReadSeekSkipAvailableOnAHundredBytes)
{
    FileInputStream in(folder.file("hundred.bin"));
    EXPECT_EQ(in.toString(), folder.file("hundred.bin"));
    EXPECT_EQ(in.available(), 100);
    unsigned char buffer[64];
    EXPECT_EQ(in.read(buffer, 30), 30);
    EXPECT_EQ(buffer[29], 29);
    EXPECT_EQ(in.available(), 70);
    // Ten before the end is position 90. The read asks for 20 bytes and gets the 10 that are left,
    // starting with the value 90.
    EXPECT_TRUE(in.seek(-10, InputStream::SEEKMODE_END));
    EXPECT_EQ(in.read(buffer, 20), 10);
    EXPECT_EQ(buffer[0], 90);
    EXPECT_EQ(in.read(buffer, 20), 0);
    EXPECT_TRUE(in.seek(5, InputStream::SEEKMODE_START));
    // Counted from the position just set, 5 + 5 = 10, which the next byte confirms.
    EXPECT_TRUE(in.seek(5, InputStream::SEEKMODE_CURRENT));
    EXPECT_EQ(in.read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 10);
    // A file stream refuses a target before the start, where the memory stream clamps it. Neither
    // refused seek moves the position: it stays at 11, and 100 - 11 = 89.
    EXPECT_FALSE(in.seek(-1000, InputStream::SEEKMODE_START));
    EXPECT_FALSE(in.seek(0, static_cast<InputStream::SeekMode>(7)));
    EXPECT_EQ(in.available(), 89);
    EXPECT_EQ(in.skip(0), 0);
    EXPECT_EQ(in.skip(-5), 0);
    EXPECT_EQ(in.available(), 89);
    // A skip may pass the end and still reports the full count. From there a read gives 0 bytes,
    // and available() gives 0 and not a negative number.
    EXPECT_EQ(in.skip(500), 500);
    EXPECT_EQ(in.read(buffer, 10), 0);
    EXPECT_EQ(in.available(), 0);
    EXPECT_EQ(in.read(buffer, -1), 0);
}

TEST_F(FileStreams, MemoryCopyTakesTheFileNameAndBytes)
{
    FileInputStream in(folder.file("hundred.bin"));
    // The copy begins at the current position, so it takes the 60 bytes from 40 onwards.
    in.skip(40);
    io::ByteArrayInputStream copy(in);
    EXPECT_EQ(copy.toString(), folder.file("hundred.bin"));
    EXPECT_EQ(copy.available(), 60);
    EXPECT_EQ(static_cast<const unsigned char*>(copy.data())[0], 40);
}

TEST_F(FileStreams, UnseekableSourceHasUnknownSize)
{
    // A pipe cannot tell its size: available() says so instead of claiming 0,
    // and a memory copy still takes every byte.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Small enough for the pipe's own buffer; a much larger write would block here, because
    // nothing reads from the pipe yet.
    const std::string bytes(3000, 'p');
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    // The writing end must be closed before the copy. While it is open, a read that has used up
    // the data waits for more and never sees the end.
    close(fds[1]);
    {
        // This path opens the same pipe by name, since the constructor takes a path and not a
        // descriptor.
        FileInputStream in("/proc/self/fd/" + std::to_string(fds[0]));
        EXPECT_EQ(in.available(), -1);
        io::ByteArrayInputStream copy(in);
        EXPECT_EQ(copy.available(), 3000);
    }
    close(fds[0]);
}

TEST_F(FileStreams, ANamedPipeWithoutAWriterOpensAtOnceAndReadsAsEnded)
{
    const std::string fifo = folder.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Neither a byte count nor the end of the data, so a body that never ran cannot pass for a
    // read of 0.
    int got = -1;
    std::string refused;
    EXPECT_TRUE(testing_io::endsWithoutAWriter(fifo, [&] {
        // An ordinary open of a pipe for reading waits until someone opens it for writing, which
        // would hang the test here.
        FileInputStream in(fifo);
        char c;
        got = in.read(&c, 1);
        // REGULAR_ONLY turns the pipe away for its kind, so the message names that kind and
        // carries no error number.
        refused = messageOf([&] { FileInputStream regular(fifo, FileInputStream::REGULAR_ONLY); });
    }));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(refused, "Failed to open " + fifo + ": it is a named pipe, not a regular file");
}

TEST_F(FileStreams, WriteThenReadBack)
{
    const std::string path = folder.file("out.bin");
    {
        // The block ends the stream, and with it any buffering, before the file is read back.
        FileOutputStream out(path);
        EXPECT_EQ(out.toString(), path);
        out.write("hello ", 6);
        out.write("world", 5);
        out.write("ignored", 0);
    }
    EXPECT_EQ(folder.read("out.bin"), "hello world");
    {
        FileOutputStream out(folder.path() + "/./out.bin"); // truncates
        out.write("x", 1);
        out.close();
        // A write after close throws and leaves the file alone, which still holds just "x" below.
        EXPECT_THROW(out.write("y", 1), io::IOException);
    }
    EXPECT_EQ(folder.read("out.bin"), "x");
}

TEST_F(FileStreams, WriteErrorsAreReported)
{
    FileOutputStream full("/dev/full");
    std::vector<char> big(100000, 'z');
    // 100000 bytes do not fit in the buffer, so the write itself meets the full device.
    EXPECT_EQ(messageOf([&] { full.write(big.data(), int(big.size())); }),
              "Failed to write 100000 bytes to /dev/full");
    FileOutputStream buffered("/dev/full");
    // Three bytes stay in the buffer, so this write succeeds and the error, ENOSPC or 28, appears
    // only at close. A write that returns normally is thus no proof that its bytes have arrived.
    buffered.write("abc", 3);
    EXPECT_EQ(messageOf([&] { buffered.close(); }), "Failed to close /dev/full with errno 28");
}

TEST(FileStreamPath, IsTheWorkingDirectory)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // path() is asked of the class and not of an open stream. Both classes give the working
    // directory, where relative names start.
    EXPECT_EQ(FileInputStream::path(), std::string(cwd));
    EXPECT_EQ(FileOutputStream::path(), std::string(cwd));
}

} // namespace
