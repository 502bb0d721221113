#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace shell
{

// The end of a run whose connection to the display broke. The window system
// finds out inside some call of some thread (an event wait, a swap) and
// ends the process there unless that call never returns; the call's thread
// is also holding the connection, so that every other call on it waits for
// good. The thread that finds the loss first ends the run itself: it waits
// until no other thread runs the application, runs the end (the application
// deleted, its saves written, its sound closed) and ends the process with
// the end's exit code, without the exit handlers of the libraries whose
// threads are stuck. When another thread still runs the application at the
// wait limit, the end does not run at all (it would run game code beside
// that thread's): the process ends with STILL_RUNNING, nothing saved. A
// thread that finds the loss after it, or that comes to the application
// after it, stays where it is until the process ends.
//
// The threads mark where they run the application (InApplication) and,
// inside it, where they call the window system (InWindowSystem): a thread in
// such a call may never come back and is not waited for.
class DisplayLoss
{
public:
    // How the process ends (tests put another in its place); must not return.
    typedef std::function<void(int exitCode)> Exit;

    DisplayLoss();

    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

    // The exit code of a run whose end could not run: another thread still
    // ran the application at the wait limit.
    static constexpr int STILL_RUNNING = 1;

    // The thread that found the loss; never returns. The first one runs end
    // once no other thread runs the application, and then the exit with
    // end's result; past the wait limit it runs the exit with STILL_RUNNING
    // instead, end not run. Later ones stay here. Should the end itself find
    // the loss again, the run ends at once with exit code 1.
    [[noreturn]] void lost(const std::function<int()>& end);
    bool isLost() const { return m_lost; }

    // Before the loss: how long the end waits for another thread to leave
    // the application (a frame that never ends; 10 s unless set), and how
    // the process ends.
    void setWaitLimit(std::chrono::milliseconds limit) { m_waitLimit = limit; }
    void setExit(Exit exit) { m_exit = std::move(exit); }

    // The calling thread runs the application while one lives; nested ones
    // count once. Made after the loss on another thread than the one that
    // ends the run, it does not return.
    class InApplication
    {
    public:
        explicit InApplication(DisplayLoss* loss);
        ~InApplication();
        InApplication(const InApplication&) = delete;
        InApplication& operator=(const InApplication&) = delete;

    private:
        DisplayLoss* m_loss;
    };

    // Inside application code: the calling thread is in a call of the
    // window system while one lives. Coming back from it after the loss, it
    // goes no further (but on the thread that ends the run).
    class InWindowSystem
    {
    public:
        explicit InWindowSystem(DisplayLoss* loss);
        ~InWindowSystem();
        InWindowSystem(const InWindowSystem&) = delete;
        InWindowSystem& operator=(const InWindowSystem&) = delete;

    private:
        DisplayLoss* m_loss;
        bool m_suspended = false;
    };

    // Threads that run the application now, outside calls of the window
    // system.
    int running() const { return m_running; }

private:
    // The calling thread stops for good, unless it is the one ending the run.
    void stopHereIfLost();
    [[noreturn]] static void stay();
    bool endsTheRun() const;

    std::atomic<bool> m_lost{false};
    std::atomic<int> m_running{0};
    std::atomic<std::thread::id> m_ender{std::thread::id()};
    std::chrono::milliseconds m_waitLimit{10000};
    Exit m_exit;
};

} // namespace shell
