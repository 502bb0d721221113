/*
 * Feeds hand-made SDL events through the translation into the shell and checks both ends of the
 * path: the records waiting in the view's queue, and the calls the application gets once a frame
 * delivers them. Small builders make the events, and feed() passes on those the translation
 * accepts. Nothing reaches the application until frame() runs, so tests look at queued() before it
 * and at the log after it. Key, modifier and button state lasts from one event to the next, which
 * makes the order of events, and of some table rows, matter.
 */
#include "ShellFixture.h"

#include "platform/SdlEvents.h"

#include <SDL.h>

#include <thread>

using namespace shelltest;
using shell::MyEvent;

namespace
{

// SDL_Event is a union, so the builders zero it first; fields a test does not set then read as 0
// and not as leftovers. The pressed state follows from the event type, and mod is the modifier
// state SDL would report along with the key.
SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = 0, bool repeat = false)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}
SDL_Event down(SDL_Keycode sym, Uint16 mod = 0, bool repeat = false) { return key(SDL_KEYDOWN, sym, mod, repeat); }
SDL_Event up(SDL_Keycode sym, Uint16 mod = 0) { return key(SDL_KEYUP, sym, mod); }

// The parameter which is the mouse button, not SDL's mouse device of that name. Positions are in
// window points and may lie outside the window.
SDL_Event button(Uint32 type, int x, int y, Uint8 which = SDL_BUTTON_LEFT)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Carries the position and the movement together, as SDL does: a free pointer is read from x and
// y, a captured one from dx and dy.
SDL_Event motion(int x, int y, int dx, int dy)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

// The whole and the precise distance are given apart, because a fine wheel can report 0.3 of a
// notch with a whole distance of 0.
SDL_Event wheel(int y, float precise, bool flipped = false)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    // SDL has this field from 2.0.18 on; a build with older headers leaves the precise distance
    // out.
    e.wheel.preciseY = precise;
#else
    (void)precise;
#endif
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// SDL gives finger positions as fractions of the window: 0.25, 0.5 in the 1600x1000 window is the
// point 400,500.
SDL_Event finger(Uint32 type, SDL_TouchID device, SDL_FingerID id, float x, float y)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The two data fields hold the new size for a size change; the other window events here leave them
// at 0.
SDL_Event windowEvent(Uint8 which, int w = 0, int h = 0)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
}

class Input : public ShellFixture
{
protected:
    // Handles each event at once, on the calling thread, and drops those the translation refuses.
    // It needs the shell to exist, but not to be started.
    void feed(const std::vector<SDL_Event>& events)
    {
        for (const SDL_Event& raw : events) {
            platform::WindowEvent e;
            if (platform::translateEvent(raw, e))
                shell->handleEvent(e);
        }
    }
};

} // namespace

// SDL events through the translation and the producers into the queue: the
// records the frame will deliver. The window is 1600x1000 points.
TEST_F(Input, SdlEventsBecomeQueueRecords)
{
    struct Case
    {
        const char* name;
        std::vector<SDL_Event> events;
        // A record is type, x, y, key code and touch. The types are 0 key down, 1 key up, 2 and 3
        // left button down and up, 4 pointer move, 5 wheel, 6, 7 and 8 touch began, moved and
        // ended, and 9 release everything.
        std::vector<MyEvent> records;
    };
    const int A = framework::App::KEY_A;
    // Some rows hold rules that are easy to break. A wheel event gives one step whatever its
    // distance: 0.3 becomes 1, -4 becomes -1, 0 gives no record, and a flipped 1 becomes -1. Two
    // Shift keys count as one: the second press adds nothing, and letting one go while the other
    // is held gives no release. A key pressed with Command is dropped, but its release is still
    // queued.
    const Case cases[] = {
        {"letter down and up", {down(SDLK_a), up(SDLK_a)}, {{0, 0, 0, A, 0}, {1, 0, 0, A, 0}}},
        {"shifted letter", {down(SDLK_z, KMOD_LSHIFT)}, {{0, 0, 0, framework::App::KEY_Z, 0}}},
        {"repeat dropped", {down(SDLK_a), down(SDLK_a, 0, true)}, {{0, 0, 0, A, 0}}},
        {"Command+key: down dropped, up kept", {down(SDLK_q, KMOD_LGUI), up(SDLK_q, KMOD_LGUI)}, {{1, 0, 0, framework::App::KEY_Q, 0}}},
        {"digits and keypad digits", {down(SDLK_7), down(SDLK_KP_3)}, {{0, 0, 0, framework::App::KEY_7, 0}, {0, 0, 0, framework::App::KEY_3, 0}}},
        {"control characters",
         {down(SDLK_RETURN), down(SDLK_ESCAPE), down(SDLK_SPACE), down(SDLK_BACKSPACE), down(SDLK_DELETE)},
         {{0, 0, 0, framework::App::KEY_RETURN, 0},
          {0, 0, 0, framework::App::KEY_ESCAPE, 0},
          {0, 0, 0, framework::App::KEY_SPACE, 0},
          {0, 0, 0, framework::App::KEY_BACKSPACE, 0},
          {0, 0, 0, framework::App::KEY_DELETE, 0}}},
        {"arrows and paging",
         {down(SDLK_UP), down(SDLK_DOWN), down(SDLK_LEFT), down(SDLK_RIGHT), down(SDLK_PAGEUP), down(SDLK_PAGEDOWN),
          down(SDLK_HOME), down(SDLK_END), down(SDLK_INSERT), down(SDLK_PAUSE)},
         {{0, 0, 0, framework::App::KEY_UP, 0},
          {0, 0, 0, framework::App::KEY_DOWN, 0},
          {0, 0, 0, framework::App::KEY_LEFT, 0},
          {0, 0, 0, framework::App::KEY_RIGHT, 0},
          {0, 0, 0, framework::App::KEY_PAGEUP, 0},
          {0, 0, 0, framework::App::KEY_PAGEDOWN, 0},
          {0, 0, 0, framework::App::KEY_HOME, 0},
          {0, 0, 0, framework::App::KEY_END, 0},
          {0, 0, 0, framework::App::KEY_INSERT, 0},
          {0, 0, 0, framework::App::KEY_PAUSE, 0}}},
        {"function keys but F11", {down(SDLK_F1), down(SDLK_F12)}, {{0, 0, 0, framework::App::KEY_F1, 0}, {0, 0, 0, framework::App::KEY_F12, 0}}},
        {"unknown character is NONE", {down(SDLK_COMMA), down(SDLK_TAB)}, {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
        {"keys without a character are NONE", {down(SDLK_CAPSLOCK), up(SDLK_CAPSLOCK), down(SDLK_F13)},
         {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
        {"shift then control, released in reverse",
         {down(SDLK_LSHIFT, KMOD_LSHIFT), down(SDLK_LCTRL, KMOD_LSHIFT | KMOD_LCTRL), up(SDLK_LCTRL, KMOD_LSHIFT),
          up(SDLK_LSHIFT)},
         {{0, 0, 0, framework::App::KEY_SHIFT, 0},
          {0, 0, 0, framework::App::KEY_CONTROL, 0},
          {1, 0, 0, framework::App::KEY_CONTROL, 0},
          {1, 0, 0, framework::App::KEY_SHIFT, 0}}},
        // SDL may report the modifier state before or after the key.
        {"modifier state not yet folded in", {down(SDLK_LALT, 0), up(SDLK_LALT, KMOD_LALT)},
         {{0, 0, 0, framework::App::KEY_ALT, 0}, {1, 0, 0, framework::App::KEY_ALT, 0}}},
        {"one shift of two released", {down(SDLK_LSHIFT), down(SDLK_RSHIFT, KMOD_LSHIFT), up(SDLK_LSHIFT, KMOD_RSHIFT)},
         {{0, 0, 0, framework::App::KEY_SHIFT, 0}}},
        {"Command releases all", {down(SDLK_LGUI)}, {{9, 0, 0, 0, 0}}},
        {"left button at a position", {button(SDL_MOUSEBUTTONDOWN, 10, 990), button(SDL_MOUSEBUTTONUP, 11, 991)},
         {{2, 10, 990, 0, 0}, {3, 11, 991, 0, 0}}},
        // The release the window had the press of, wherever the pointer is then.
        {"left button let go outside the window", {button(SDL_MOUSEBUTTONDOWN, 10, 990), button(SDL_MOUSEBUTTONUP, -40, 1200)},
         {{2, 10, 990, 0, 0}, {3, -40, 1200, 0, 0}}},
        {"other buttons ignored", {button(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT), button(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_MIDDLE)}, {}},
        {"pointer move", {motion(300, 200, 3, -2)}, {{4, 300, 200, 0, 0}}},
        {"wheel",
         {wheel(0, 0.3f), wheel(-4, -4.f), wheel(0, 0.f), wheel(1, 1.f, true)},
         {{5, 0, 1, 0, 0}, {5, 0, -1, 0, 0}, {5, 0, -1, 0, 0}}},
        {"touches keep their 64-bit ids",
         {finger(SDL_FINGERDOWN, 1, 0x100000001ll, 0.25f, 0.5f), finger(SDL_FINGERDOWN, 1, 0x200000001ll, 0.5f, 0.1f),
          finger(SDL_FINGERMOTION, 1, 0x100000001ll, 0.5f, 0.5f), finger(SDL_FINGERUP, 1, 0x200000001ll, 0.5f, 0.1f)},
         {}},
    };
    running();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed(c.events);
        // Read before the frame, which delivers the records and empties the queue.
        const std::vector<MyEvent> got = shell->view()->queued();
        // The touch values are handed out at run time, so the row checks how they relate and
        // leaves its own record list empty. Both SDL ids have 1 in their low 32 bits; cut to 32
        // bits, the two fingers would become one.
        if (std::string(c.name) == "touches keep their 64-bit ids") {
            ASSERT_EQ(4u, got.size());
            EXPECT_EQ((MyEvent{6, 400, 500, 0, got[0].touch}), got[0]);
            EXPECT_EQ((MyEvent{6, 800, 100, 0, got[1].touch}), got[1]);
            EXPECT_NE(got[0].touch, got[1].touch);
            EXPECT_EQ(got[0].touch, got[2].touch);
            EXPECT_EQ(7, got[2].type);
            EXPECT_EQ(8, got[3].type);
            EXPECT_EQ(got[1].touch, got[3].touch);
        } else {
            EXPECT_EQ(c.records, got);
        }
        frame();
        // The producers' modifier state carries over; reset it between cases.
        feed({up(SDLK_LSHIFT), up(SDLK_LCTRL), up(SDLK_LALT), down(SDLK_LGUI), up(SDLK_LGUI)});
        // Delivers the records of the reset too, so that the next case finds an empty queue.
        frame();
    }
}

TEST_F(Input, WindowEventsAreTranslated)
{
    struct Case
    {
        SDL_Event event;
        platform::WindowEvent::Type type;
    };
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_Event user;
    SDL_zero(user);
    user.type = SDL_USEREVENT;
    const Case cases[] = {
        {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), platform::WindowEvent::FOCUS_GAINED},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), platform::WindowEvent::FOCUS_LOST},
        {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480), platform::WindowEvent::RESIZED},
        {windowEvent(SDL_WINDOWEVENT_EXPOSED), platform::WindowEvent::EXPOSED},
        {windowEvent(SDL_WINDOWEVENT_SHOWN), platform::WindowEvent::SHOWN},
        {windowEvent(SDL_WINDOWEVENT_CLOSE), platform::WindowEvent::CLOSE},
        {quit, platform::WindowEvent::QUIT},
        {user, platform::WindowEvent::WAKE},
    };
    for (const Case& c : cases) {
        // A fresh event for each case, so that a type left over from the case before cannot pass
        // for a translated one.
        platform::WindowEvent e;
        ASSERT_TRUE(platform::translateEvent(c.event, e));
        EXPECT_EQ(c.type, e.type);
    }
    // A move and a hide of the window are refused by the translation. That is why the test of a
    // hidden window hands HIDDEN to the shell itself and does not feed an SDL event.
    SDL_Event ignored[] = {windowEvent(SDL_WINDOWEVENT_MOVED, 5, 5), windowEvent(SDL_WINDOWEVENT_HIDDEN)};
    ignored[0].type = SDL_WINDOWEVENT;
    SDL_Event text;
    SDL_zero(text);
    text.type = SDL_TEXTINPUT;
    platform::WindowEvent e;
    EXPECT_FALSE(platform::translateEvent(ignored[0], e));
    EXPECT_FALSE(platform::translateEvent(ignored[1], e));
    EXPECT_FALSE(platform::translateEvent(text, e));
}

// A window hidden in the middle of a drag (minimised, its workspace left,
// unmapped by another program): the application is deactivated first, as
// at a focus loss, so the release given for the held button afterwards acts
// on nothing, wherever the frames come; the next press is a press.
TEST_F(Input, AWindowHiddenInADragDeactivatesBeforeTheReleaseArrives)
{
    running();
    feed({button(SDL_MOUSEBUTTONDOWN, 10, 590), motion(40, 600, 30, 10)});
    // Delivers the press, so the application holds the button down when the window is hidden.
    frame();
    log.clear();
    shell->handleEvent(simple(platform::WindowEvent::HIDDEN));
    // Arrives after the deactivation and waits in the queue, since no frame runs to deliver it.
    feed({button(SDL_MOUSEBUTTONUP, 40, 600)});
    // The focus goes later, after a frame may have run.
    EXPECT_FALSE(frame()) << "the frames went on with the window hidden";
    feed({windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    // One deactivation for both the hiding and the later focus loss, and no keyUp: the button is
    // let go in the key table without a call.
    EXPECT_EQ((std::vector<std::string>{"activate 0", "activateAudio 0"}), log.lines());
    EXPECT_FALSE(app->isKeyDown(framework::App::KEY_LBUTTON));
    log.clear();
    // Where the pointer is when the window comes back; becoming active queues this as a start
    // position.
    platform.pointerX = 50;
    platform.pointerY = 60;
    feed({windowEvent(SDL_WINDOWEVENT_SHOWN), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
          button(SDL_MOUSEBUTTONDOWN, 50, 60)});
    ASSERT_TRUE(frame());
    std::vector<std::string> calls;
    // A frame that runs also logs its update; those lines are left out so that only the input
    // calls are compared.
    for (const std::string& line : log.lines())
        if (line.compare(0, 6, "update") != 0)
            calls.push_back(line);
    // The first move is from the release that waited: its position is delivered, but with the
    // button no longer held there is no keyUp. The first 50,60 is the start position from the
    // activation, the second comes with the new press, which counts as a press because the old one
    // was forgotten.
    EXPECT_EQ((std::vector<std::string>{"activate 1", "activateAudio 1", "mouseMove 40,600", "mouseMove 50,60",
                                        "mouseMove 50,60", "keyDown LBUTTON"}),
              calls);
}

// What the frame makes of the records.
TEST_F(Input, DeliveryTellsTheApplicationOnlyChangesOfState)
{
    struct Case
    {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<std::string> calls;
    };
    // The rows run on one shell with no reset between them, so their order matters: the released
    // modifier row relies on the Shift that the row before it left held in the producer. A second
    // press without a release moves the pointer but gives no second keyDown. Command lets go of B,
    // S and then Shift, the order of their codes, though they were pressed as S, Shift, B.
    const Case cases[] = {
        {"held letter", {down(SDLK_a), down(SDLK_a, 0, true), down(SDLK_a, 0, true), up(SDLK_a)},
         {"keyDown A", "keyUp A"}},
        {"click", {button(SDL_MOUSEBUTTONDOWN, 10, 590), button(SDL_MOUSEBUTTONUP, 12, 592)},
         {"mouseMove 10,590", "keyDown LBUTTON", "mouseMove 12,592", "keyUp LBUTTON"}},
        {"second down without up", {button(SDL_MOUSEBUTTONDOWN, 1, 2), button(SDL_MOUSEBUTTONDOWN, 3, 4), button(SDL_MOUSEBUTTONUP, 3, 4)},
         {"mouseMove 1,2", "keyDown LBUTTON", "mouseMove 3,4", "mouseMove 3,4", "keyUp LBUTTON"}},
        {"Command-key release comes without a press", {down(SDLK_q, KMOD_LGUI), up(SDLK_q)}, {}},
        {"Command releases what is held, in code order",
         {down(SDLK_s), down(SDLK_LSHIFT, KMOD_LSHIFT), down(SDLK_b, KMOD_LSHIFT), down(SDLK_LGUI, KMOD_LSHIFT)},
         {"keyDown S", "keyDown SHIFT", "keyDown B", "keyUp B", "keyUp S", "keyUp SHIFT"}},
        // The producer still holds Shift down, so its release is queued but
        // delivers nothing.
        {"released modifier after Command", {up(SDLK_LGUI, KMOD_LSHIFT), up(SDLK_LSHIFT)}, {}},
        {"wheel", {wheel(0, 0.3f), wheel(-4, -4.f), wheel(0, 0.f)}, {"mouseWheel 1", "mouseWheel -1"}},
        {"touches get distinct small ids",
         {finger(SDL_FINGERDOWN, 1, 0x100000001ll, 0.25f, 0.5f), finger(SDL_FINGERDOWN, 1, 0x200000001ll, 0.5f, 0.1f),
          finger(SDL_FINGERMOTION, 1, 0x100000001ll, 0.5f, 0.5f), finger(SDL_FINGERUP, 1, 0x100000001ll, 0.5f, 0.5f),
          finger(SDL_FINGERUP, 1, 0x200000001ll, 0.5f, 0.1f)},
         {"touchBegan 1 400,500", "touchBegan 2 800,100", "touchMoved 1 800,500", "touchEnded 1", "touchEnded 2"}},
    };
    running();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        feed(c.events);
        // One frame delivers the whole batch, so a press and its release both arrive even when
        // they fall between the same two frames.
        frame();
        std::vector<std::string> calls;
        for (const std::string& line : log.lines())
            if (line.compare(0, 6, "update") != 0)
                calls.push_back(line);
        EXPECT_EQ(c.calls, calls);
    }
    // Each finger that went down in the table also went up, so a touch left here would be one
    // whose end was lost.
    EXPECT_TRUE(app->touches().empty());
}

// Keys that have no character still reach the application, as the key NONE,
// tracked in the key table like any other key.
TEST_F(Input, KeysWithoutACharacterArriveAsNone)
{
    const SDL_Keycode keys[] = {SDLK_F13,        SDLK_F24,        SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR, SDLK_SCROLLLOCK,
                                SDLK_PRINTSCREEN, SDLK_APPLICATION, SDLK_VOLUMEUP, SDLK_VOLUMEDOWN,   SDLK_MUTE,
                                SDLK_AUDIOPLAY,   SDLK_AUDIONEXT,   SDLK_AUDIOSTOP, SDLK_UNKNOWN};
    running();
    for (SDL_Keycode k : keys) {
        SCOPED_TRACE(SDL_GetKeyName(k));
        log.clear();
        // The second down is a repeat and is dropped, so the key gives one keyDown however long it
        // is held.
        feed({down(k), down(k, 0, true)});
        frame();
        // Checked between the two frames: with press and release in one batch the key would be up
        // again before the test could look. The log is not cleared in between, so it covers both.
        EXPECT_TRUE(app->isKeyDown(framework::App::KEY_NONE));
        feed({up(k)});
        frame();
        EXPECT_FALSE(app->isKeyDown(framework::App::KEY_NONE));
        std::vector<std::string> calls;
        for (const std::string& line : log.lines())
            if (line.compare(0, 6, "update") != 0)
                calls.push_back(line);
        EXPECT_EQ((std::vector<std::string>{"keyDown NONE", "keyUp NONE"}), calls);
    }

    // They share the one code: a second such key held adds no press, and the
    // first release ends it.
    log.clear();
    // The first down is the press and the first up the release; the second of each changes
    // nothing. The last key comes with Command, so its down is dropped and does not start a new
    // press.
    feed({down(SDLK_F13), down(SDLK_CAPSLOCK), up(SDLK_F13), up(SDLK_CAPSLOCK), down(SDLK_MUTE, KMOD_LGUI)});
    frame();
    EXPECT_EQ(1, log.count("keyDown NONE"));
    EXPECT_EQ(1, log.count("keyUp NONE"));
}

TEST_F(Input, EventsBeforeTheApplicationExistsWaitForItsFirstFrame)
{
    // Makes the shell without starting it: the configuration function below feeds events through
    // it, and so runs while start() is still at work.
    make();
    bool started = false;
    // Events arrive while the game is still starting.
    configure = [&](framework::App::Configuration& c) {
        c.fullscreen = false;
        feed({down(SDLK_x), button(SDL_MOUSEBUTTONDOWN, 4, 5)});
        started = true;
    };
    ASSERT_TRUE(shell->start());
    ASSERT_TRUE(started);
    // The key and the button wait here; no start position is queued before the shell becomes
    // active.
    EXPECT_EQ(2u, shell->view()->queued().size());
    shell->becomeActive();
    log.clear();
    frame();
    // Delivered in the order queued: the two early events first, then the start position that
    // becoming active put behind them, and the update last, so it already sees the input.
    const std::vector<std::string> expected = {"keyDown X", "mouseMove 4,5", "keyDown LBUTTON", "mouseMove 0,0",
                                               "update 0.016 3"};
    EXPECT_EQ(expected, log.lines());
    EXPECT_TRUE(shell->view()->queued().empty());
}

TEST_F(Input, CapturedMouseSendsDeltasAndNoStartPosition)
{
    running();
    ASSERT_TRUE(shell->getOSInterface()->captureMouse(true));
    // While captured, the record holds the movement 3,-2 and not the position 300,200.
    feed({motion(300, 200, 3, -2)});
    EXPECT_EQ((std::vector<MyEvent>{{4, 3, -2, 0, 0}}), shell->view()->queued());
    // Empties the queue, so that a record found at the end could come only from the deactivation
    // and activation that follow.
    frame();
    shell->resignActive();
    shell->becomeActive();
    EXPECT_TRUE(shell->view()->queued().empty());
}

TEST_F(Input, PositionsArriveInDrawablePixelsMappedByOrientation)
{
    running();
    // Set after the start: the scale is applied when the event is handled, so the point 10,20
    // becomes the pixel 20,40.
    platform.window->pixelScale = 2;
    feed({button(SDL_MOUSEBUTTONDOWN, 10, 20)});
    EXPECT_EQ((std::vector<MyEvent>{{2, 20, 40, 0, 0}}), shell->view()->queued());
    frame();
    EXPECT_EQ(1, log.count("mouseMove 20,40"));
}

TEST(Cursor, ShowsOnlyOverTheResizeCornerOfAWindowUnlessAskedEverywhere)
{
    struct Case
    {
        int x, y;
        bool fullScreen, showCursor, shown;
    };
    // The corner is the last 15 points each way: in 800x600 that is x from 785 to 799 and y from
    // 585 to 599. So 785,585 is in, 784 or 584 on either axis is out, and 800,600 is already past
    // the window. Full screen has no corner to drag, and asking for the cursor everywhere wins
    // over both.
    const Case cases[] = {
        {799, 599, false, false, true},  {785, 585, false, false, true},  {784, 599, false, false, false},
        {799, 584, false, false, false}, {10, 10, false, false, false},   {800, 600, false, false, false},
        {799, 599, true, false, false},  {10, 10, false, true, true},     {10, 10, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(c.shown, shell::OpenGLView::cursorShownAt(c.x, c.y, 800, 600, c.fullScreen, c.showCursor));
    }
}

TEST_F(Input, CursorVisibilityChangesOnlyWhenThePointerCrossesTheCorner)
{
    // Set before running(), because the configuration is read during the start.
    configure = [](framework::App::Configuration& c) {
        c.fullscreen = false;
        c.showCursor = false;
    };
    running();
    // Forgets what the start did to the cursor, so the list holds only changes caused by the moves
    // below.
    platform.cursor.clear();
    // In the 1600x1000 window the corner begins at 1585,985. The first move hides the cursor, the
    // second changes nothing, 1595,995 shows it, 1590,990 is still inside, and 100,990 hides it
    // again: it is low enough but too far left. Five moves give three changes.
    feed({motion(10, 10, 0, 0), motion(20, 20, 0, 0), motion(1595, 995, 0, 0), motion(1590, 990, 0, 0),
          motion(100, 990, 0, 0)});
    EXPECT_EQ((std::vector<bool>{false, true, false}), platform.cursor);
}
