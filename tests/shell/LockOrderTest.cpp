#include "ShellFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace shelltest;
using platform::WindowEvent;

namespace
{

// Whether another thread could take the lock now.
bool heldElsewhere(lang::Mutex& mutex)
{
    bool taken = false;
    std::thread probe([&] {
        taken = mutex.tryLock();
        if (taken)
            mutex.unlock();
    });
    probe.join();
    return !taken;
}

} // namespace

typedef ShellFixture LockOrder;

// The frame holds update and context locks around the tick, and the input
// lock only while it delivers; run under ThreadSanitizer (TUMBLE_TSAN) the
// mixed test below also checks that no two paths take them in another order.
TEST_F(LockOrder, FrameHoldsTheLocksItShould)
{
    running();
    shell::OpenGLView& view = *shell->view();
    struct Held
    {
        bool update = false, context = false, input = false;
    };
    Held inTick, inDelivery;
    app->onUpdate = [&](float, int) {
        inTick = {heldElsewhere(view.updateLock()), heldElsewhere(view.contextLock()), heldElsewhere(view.inputLock())};
    };
    app->onKeyDown = [&](framework::App::KeyType) {
        inDelivery = {heldElsewhere(view.updateLock()), heldElsewhere(view.contextLock()),
                      heldElsewhere(view.inputLock())};
    };
    WindowEvent key;
    key.type = WindowEvent::KEY_DOWN;
    key.character = 'k';
    shell->handleEvent(key);
    std::thread frameThread([&] { frame(); });
    frameThread.join();
    EXPECT_TRUE(inTick.update);
    EXPECT_TRUE(inTick.context);
    EXPECT_FALSE(inTick.input);
    EXPECT_TRUE(inDelivery.update);
    EXPECT_TRUE(inDelivery.context);
    EXPECT_TRUE(inDelivery.input);
    // All free between frames.
    EXPECT_FALSE(heldElsewhere(view.updateLock()));
    EXPECT_FALSE(heldElsewhere(view.contextLock()));
    EXPECT_FALSE(heldElsewhere(view.inputLock()));
}

// Frames on one thread while the main thread queues input, resizes, switches
// full screen and posts requests: every path through the locks at once.
TEST_F(LockOrder, FramesInputResizeAndModeSwitchesRunTogether)
{
    running();
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    framework::OSInterface* os = shell->getOSInterface();
    app->onUpdate = [&](float, int flags) {
        if (flags == 3 && frames % 50 == 0)
            os->setFullscreen(frames % 100 == 0);
    };
    std::thread frameThread([&] {
        while (!done) {
            if (frame(1000))
                ++frames;
            std::this_thread::yield();
        }
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    for (int i = 0; i < 2000 || frames < 200; ++i) {
        WindowEvent e;
        e.type = i % 2 ? WindowEvent::KEY_UP : WindowEvent::KEY_DOWN;
        e.character = 'a' + i % 26;
        shell->handleEvent(e);
        e = WindowEvent();
        e.type = WindowEvent::MOUSE_MOVE;
        e.x = i % 800;
        e.y = i % 600;
        shell->handleEvent(e);
        if (i % 100 == 0)
            shell->handleEvent(resized(1000 + i % 300, 700));
        shell->runPosted();
        if (std::chrono::steady_clock::now() > giveUp)
            break;
    }
    done = true;
    frameThread.join();
    EXPECT_GE(frames, 200);
    EXPECT_FALSE(shell->terminating());
    EXPECT_TRUE(alerts.alerts.empty());
}
