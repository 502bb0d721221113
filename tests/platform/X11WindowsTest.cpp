// What the window code takes over from the process while it makes a window:
// the fault signals, whose handler does only what is safe in a handler and
// may nest, and the X errors of one display. And how it keeps SDL's pointer
// buttons in step with the server's when a release goes to another window.

#include "lang/Exception.h"
#include "platform/X11Windows.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <cstring>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <SDL_syswm.h>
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

namespace
{

// One X event of a window, as a test writes it: its type, the button of a
// press or a release, and the buttons down (the state's button bits).
struct PointerEvent
{
    int type;
    unsigned int button;
    unsigned int state;
    unsigned long window;

    bool operator==(const PointerEvent& o) const
    {
        return type == o.type && button == o.button && window == o.window;
    }
};

const unsigned long OURS = 0x1234;
const unsigned long OTHER = 0x5678;

std::string describe(const std::vector<PointerEvent>& events)
{
    std::string text;
    for (const PointerEvent& e : events) {
        const char* name = e.type == ButtonPress     ? "press"
                           : e.type == ButtonRelease ? "release"
                           : e.type == MotionNotify  ? "motion"
                           : e.type == EnterNotify   ? "enter"
                           : e.type == LeaveNotify   ? "leave"
                           : e.type == UnmapNotify   ? "unmap"
                                                     : "other";
        text += std::string(" ") + name + (e.button ? " " + std::to_string(e.button) : "") +
                (e.window == OURS ? "" : " (another window)");
    }
    return text;
}

XEvent toX(Display* display, const PointerEvent& e)
{
    XEvent x;
    std::memset(&x, 0, sizeof x);
    x.type = e.type;
    x.xany.display = display;
    x.xany.window = e.window;
    switch (e.type) {
    case ButtonPress:
    case ButtonRelease:
        x.xbutton.button = e.button;
        x.xbutton.state = e.state;
        break;
    case MotionNotify:
        x.xmotion.state = e.state;
        break;
    case EnterNotify:
    case LeaveNotify:
        x.xcrossing.state = e.state;
        break;
    default:
        break;
    }
    return x;
}

PointerEvent fromX(const XEvent& x)
{
    PointerEvent e = {x.type, 0, 0, x.xany.window};
    if (x.type == ButtonPress || x.type == ButtonRelease) {
        e.button = x.xbutton.button;
        e.state = x.xbutton.state;
    }
    return e;
}

} // namespace

// Each event of the window passes the watch and is read by SDL, and so is
// each event the watch puts first in the queue: what SDL reads, in order,
// holds a release for every press whose release the server gave another
// window (seen from the next event of the window, or at once when the window
// is unmapped), and a press SDL would leave out comes again after it.
TEST(FollowPointerButtons, SDLReadsAReleaseForEveryPressWhoseReleaseWentElsewhere)
{
    struct Case
    {
        const char* name;
        std::vector<PointerEvent> events;
        std::vector<PointerEvent> read;
        int heldAfter;
    };
    const unsigned int B1 = Button1Mask, B2 = Button2Mask, B3 = Button3Mask;
    const PointerEvent press1 = {ButtonPress, 1, 0, OURS}, release1 = {ButtonRelease, 1, B1, OURS};
    const PointerEvent press2 = {ButtonPress, 2, B1, OURS}, release2 = {ButtonRelease, 2, B2, OURS};
    const PointerEvent press3 = {ButtonPress, 3, 0, OURS};
    const PointerEvent enterUp = {EnterNotify, 0, 0, OURS};
    const PointerEvent unmap = {UnmapNotify, 0, 0, OURS};
    const Case cases[] = {
        {"a press and its release", {press1, release1}, {press1, release1}, 0},
        {"a drag that stays down", {press3, {MotionNotify, 0, B3, OURS}, {LeaveNotify, 0, B3, OURS}},
         {press3, {MotionNotify, 0, B3, OURS}, {LeaveNotify, 0, B3, OURS}}, 1 << 2},
        {"the release went elsewhere: seen as the pointer comes back", {press1, enterUp},
         {press1, enterUp, release1}, 0},
        {"seen in a motion, one of two buttons", {press1, {ButtonPress, 3, B1, OURS}, {MotionNotify, 0, B3, OURS}},
         {press1, {ButtonPress, 3, B1, OURS}, {MotionNotify, 0, B3, OURS}, release1}, 1 << 2},
        {"unmapped with two buttons down", {press1, press2, unmap}, {press1, press2, unmap, release1, release2}, 0},
        {"a press of a button SDL still holds comes again after its release", {press1, press1},
         {press1, press1, release1, press1}, 1},
        {"events of another window", {press1, {EnterNotify, 0, 0, OTHER}, {UnmapNotify, 0, 0, OTHER}},
         {press1, {EnterNotify, 0, 0, OTHER}, {UnmapNotify, 0, 0, OTHER}}, 1},
        {"wheel steps are no buttons", {{ButtonPress, 4, 0, OURS}, enterUp}, {{ButtonPress, 4, 0, OURS}, enterUp}, 0},
    };
    // Only its queue: nothing is asked of the server.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int held = 0;
        std::vector<PointerEvent> read;
        const auto pass = [&](const XEvent& x) {
            read.push_back(fromX(x));
            SDL_SysWMmsg message;
            std::memset(&message, 0, sizeof message);
            SDL_VERSION(&message.version);
            message.subsystem = SDL_SYSWM_X11;
            message.msg.x11.event = x;
            SDL_Event event;
            std::memset(&event, 0, sizeof event);
            event.type = SDL_SYSWMEVENT;
            event.syswm.msg = &message;
            platform::detail::followPointerButtons(event, OURS, held);
        };
        for (const PointerEvent& e : c.events) {
            pass(toX(display, e));
            while (XEventsQueued(display, QueuedAlready) > 0) {
                XEvent next;
                XNextEvent(display, &next);
                pass(next);
            }
        }
        EXPECT_EQ(c.read, read) << "read:" << describe(read);
        EXPECT_EQ(c.heldAfter, held);
    }
    XCloseDisplay(display);
}
