/*
 * Runs real frame threads and checks how starting, stopping, calling in and the ended function
 * behave against frames that are under way. Each test gives the thread a small function that bumps
 * atomic counters or flags, starts it, and polls with eventually() until the state it needs has
 * come about. Short sleeps then show that nothing more happens. Tests that stop from inside a
 * frame reach the thread through a pointer, set after construction and before start().
 */
#include "ShellFakes.h"
#include "shell/FrameThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using shelltest::eventually;

TEST(FrameThread, UnknownRateMeansSixtyHertz)
{
    // None of the three is started: the period is worked out from the rate alone, and a rate of 0
    // or below falls back to 1/60 s.
    shell::FrameThread zero([] {}, 0);
    shell::FrameThread negative([] {}, -5);
    shell::FrameThread ninety([] {}, 90);
    EXPECT_DOUBLE_EQ(1.0 / 60, zero.period());
    EXPECT_DOUBLE_EQ(1.0 / 60, negative.period());
    EXPECT_DOUBLE_EQ(1.0 / 90, ninety.period());
}

TEST(FrameThread, StopFromAnotherThreadWaitsForTheRunningFrame)
{
    std::atomic<bool> inFrame{false}, frameEnded{false};
    std::atomic<int> frames{0};
    shell::FrameThread thread(
        [&] {
            ++frames;
            inFrame = true;
            // The long frame gives stop() time to arrive while the frame is still running; with an
            // instant frame the test could not tell waiting from not waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            frameEnded = true;
            inFrame = false;
        },
        60);
    thread.start();
    ASSERT_TRUE(eventually([&] { return inFrame.load(); }));
    // An earlier frame may already have set this. Once it is cleared, only a frame that finishes
    // later can make it true again.
    frameEnded = false;
    thread.stop();
    EXPECT_TRUE(frameEnded);
    EXPECT_FALSE(thread.isRunning());
    const int after = frames;
    // Fifty milliseconds is three periods at 60 Hz, and a frame counts itself before it sleeps, so
    // a thread still going would show here.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(after, frames);
}

TEST(FrameThread, StopFromInsideAFrameReturnsAndEndsTheFrames)
{
    std::atomic<int> frames{0};
    std::atomic<bool> returned{false};
    // The frame function needs the thread object it is being passed to, so it captures this
    // pointer, which is filled in before the first frame can run.
    shell::FrameThread* self = nullptr;
    shell::FrameThread thread(
        [&] {
            if (++frames == 3) {
                // A stop that waited for the running frame would here wait for itself. The flag is
                // set after the call, so it becomes true only if stop() returns.
                self->stop();
                returned = true;
            }
        },
        200);
    self = &thread;
    thread.start();
    ASSERT_TRUE(eventually([&] { return returned.load(); }));
    // Ten periods at 200 Hz, enough for a fourth frame to show if the stop had not taken hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(3, frames);
    EXPECT_FALSE(thread.isRunning());
    // It starts again from outside.
    thread.start();
    // The count goes on from 3, so the stop at exactly 3 does not fire again; 5 means two frames
    // after the restart.
    EXPECT_TRUE(eventually([&] { return frames >= 5; }));
    thread.stop();
}

TEST(FrameThread, StopAndStartInsideOneFrameKeepsTheFramesGoing)
{
    std::atomic<int> frames{0};
    shell::FrameThread* self = nullptr;
    shell::FrameThread thread(
        [&] {
            if (++frames == 2) {
                // The start has to cancel the stop just asked for, although the frame that asked
                // for both has not returned yet. Reaching 6 takes four more frames after this one.
                self->stop();
                self->start();
            }
        },
        200);
    self = &thread;
    thread.start();
    EXPECT_TRUE(eventually([&] { return frames >= 6; }));
    EXPECT_TRUE(thread.isRunning());
    thread.stop();
}

TEST(FrameThread, SleepsBetweenFramesAndWakesForStop)
{
    std::atomic<int> frames{0};
    // One frame per 1000 s: a stop must not wait for the next deadline.
    shell::FrameThread thread([&] { ++frames; }, 0.001);
    thread.start();
    ASSERT_TRUE(eventually([&] { return frames == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(1, frames);
    const auto before = std::chrono::steady_clock::now();
    thread.stop();
    // The bound is loose for the sake of a slow machine, yet far below the 1000 s to the next
    // deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(100));
}

// A call runs on the frame thread between two frames, not in one, even with
// a slow frame rate: the thread does not wait for its next frame to serve it.
TEST(FrameThread, CallsRunOnTheFrameThreadBetweenFrames)
{
    std::atomic<bool> inFrame{false};
    // A default thread id belongs to no thread, so it stands for "no frame has run yet".
    std::atomic<std::thread::id> frameThread{std::thread::id()};
    shell::FrameThread thread(
        [&] {
            inFrame = true;
            frameThread = std::this_thread::get_id();
            inFrame = false;
        },
        0.01);
    EXPECT_FALSE(thread.call([] { ADD_FAILURE() << "no thread to run it"; }));
    thread.start();
    ASSERT_TRUE(eventually([&] { return frameThread.load() != std::thread::id(); }));
    // Plain variables are enough because call() returns after the function has run. ranInFrame
    // starts as true so that the check below fails unless the function really wrote it.
    bool ran = false, ranInFrame = true;
    std::thread::id ranOn;
    // The next frame is 100 s away.
    EXPECT_TRUE(thread.call([&] {
        ran = true;
        ranInFrame = inFrame;
        ranOn = std::this_thread::get_id();
    }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(ranInFrame);
    EXPECT_EQ(frameThread.load(), ranOn);
    thread.stop();
    EXPECT_FALSE(thread.call([] { ADD_FAILURE() << "stopped"; }));
}

// The ended function runs on the frame thread after the last frame, before a
// stop from another thread returns, and again after each later start; a stop
// from inside a frame runs it after that frame.
TEST(FrameThread, EndedRunsOnTheFrameThreadAfterTheLastFrame)
{
    std::atomic<int> frames{0}, ended{0};
    std::atomic<bool> stopInFrame{false};
    std::atomic<bool> endedOnFrameThread{true};
    std::thread::id frameThread;
    shell::FrameThread* self = nullptr;
    shell::FrameThread thread(
        [&] {
            // Noted anew in each frame, so that the ended function compares itself with the thread
            // of the latest run, also after a restart.
            frameThread = std::this_thread::get_id();
            ++frames;
            if (stopInFrame)
                self->stop();
        },
        200);
    self = &thread;
    thread.setEnded([&] {
        endedOnFrameThread = endedOnFrameThread && std::this_thread::get_id() == frameThread;
        ++ended;
    });
    thread.start();
    ASSERT_TRUE(eventually([&] { return frames > 2; }));
    thread.stop();
    EXPECT_EQ(1, ended);
    const int stoppedAt = frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(stoppedAt, frames);
    EXPECT_EQ(1, ended);

    // Set while no frames run, so the first frame after the start is also the last: the count
    // rises by exactly one.
    stopInFrame = true;
    thread.start();
    ASSERT_TRUE(eventually([&] { return ended == 2; }));
    EXPECT_EQ(stoppedAt + 1, frames);
    EXPECT_TRUE(endedOnFrameThread);
    // The frames have already ended from inside, so this stop must not run the ended function a
    // second time.
    thread.stop();
    EXPECT_EQ(2, ended);
}
