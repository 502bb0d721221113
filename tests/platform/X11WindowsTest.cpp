// What the window code takes over from the process while it makes a window:
// the fault signals, whose handler does only what is safe in a handler and
// may nest, and the X errors of one display.

#include "lang/Exception.h"
#include "platform/X11Windows.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <cstring>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xlib.h>

using platform::detail::BrokenConnectionFaults;
using platform::detail::KeptDisplayErrors;

namespace
{

// A write to a page that may not be written: a fault, as the driver's read
// of a reply that came back empty is.
void fault()
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile char*>(page) = 1;
}

// The handler that was there before: a line and exit code 4 of its own.
void earlierHandler(int)
{
    static const char line[] = "the earlier handler\n";
    (void)!write(2, line, sizeof line - 1);
    _exit(4);
}

// In the child of a death test: the earlier handler in place, a connection
// of its own to the display, and the end of a lost display (which runs the
// game's end, never to be run in a handler) marked.
Display* prepare()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &earlierHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
    platform::detail::setConnectionLost([] {
        static const char line[] = "the end of a lost display ran\n";
        (void)!write(2, line, sizeof line - 1);
        _exit(3);
    });
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        _exit(5);
    return display;
}

// As a server that went away: the connection's socket shut down.
void breakConnection(Display* display) { shutdown(ConnectionNumber(display), SHUT_RDWR); }

const char FAULT_LINE[] = "The connection to the display was lost while the window was made";

} // namespace

TEST(BrokenConnectionFaults, AFaultOnTheBrokenConnectionEndsWithAFixedLineAndExitCodeOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Display* display = prepare();
            BrokenConnectionFaults faults(display);
            breakConnection(display);
            fault();
        },
        ::testing::ExitedWithCode(1), FAULT_LINE);
}

// Nested, each lets go of its own connection only; the last one gone gives
// the faults back to the handler that was there before, as does a fault
// that is not of a broken connection.
TEST(BrokenConnectionFaults, NestedTheyHandTheFaultsBackOnlyWhenTheLastGoes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Display* display = prepare();
            BrokenConnectionFaults outer(display);
            { BrokenConnectionFaults inner(display); }
            breakConnection(display);
            fault();
        },
        ::testing::ExitedWithCode(1), FAULT_LINE);
    EXPECT_EXIT(
        {
            Display* display = prepare();
            {
                BrokenConnectionFaults outer(display);
                BrokenConnectionFaults inner(display);
            }
            breakConnection(display);
            fault();
        },
        ::testing::ExitedWithCode(4), "the earlier handler");
    EXPECT_EXIT(
        {
            Display* display = prepare();
            BrokenConnectionFaults outer(display);
            BrokenConnectionFaults inner(display);
            fault();
        },
        ::testing::ExitedWithCode(4), "the earlier handler");
}

// The errors of one display are kept at a time: a second taker while one
// lives is refused, and one after it is not.
TEST(KeptDisplayErrors, ASecondWhileOneLivesIsRefused)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    {
        KeptDisplayErrors first(display);
        EXPECT_THROW(KeptDisplayErrors second(display), lang::Exception);
        EXPECT_EQ("", first.error());
    }
    {
        KeptDisplayErrors again(display);
        EXPECT_EQ("", again.error());
    }
    XCloseDisplay(display);
}
