/*
 * Checks how a thread runs, joins, detaches and releases the callable it is given. Most cases wrap
 * a CountingBody in a functor, hand it to a thread and compare the shared counters once the body
 * has run. The second constructor argument decides what destruction does: true waits for the body,
 * false lets it run on. Where the order of two threads matters, promises and futures fix it. The
 * closing case copies functors without a thread.
 */
#include "lang/Exception.h"
#include "lang/Ptr.h"
#include "lang/Thread.h"
#include "lang/ThreadInterruptedException.h"

#include "lang/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

using testing_lang::LogCapture;

// A body that counts its copies and deletions and then runs an action.
struct CountingBody : lang::FuncBase
{
    // Atomic because the body runs on the started thread while the test reads the counts on its
    // own.
    struct Counters
    {
        std::atomic<int> calls{0};
        std::atomic<int> clones{0};
        std::atomic<int> deletes{0};
    };

    CountingBody(std::shared_ptr<Counters> counters, std::function<void()> action)
        : counters(std::move(counters)), action(std::move(action))
    {
    }
    // Counts clones and the original alike, so after everything is released deletes equals clones
    // plus one.
    ~CountingBody() override { ++counters->deletes; }

    void operator()() override
    {
        ++counters->calls;
        action();
    }
    // The copy shares the counters, so the counts of all copies add up in one place. The caller
    // owns the returned object.
    lang::FuncBase* clone() const override
    {
        ++counters->clones;
        return new CountingBody(counters, action);
    }

    std::shared_ptr<Counters> counters;
    std::function<void()> action;
};

// An exception that leaves a thread's entry function ends the process, so getting past join shows
// that the thread stops each of these. The int matters because no handler for std::exception would
// match it.
TEST(Thread, BodyThatThrowsStillJoins)
{
    LogCapture capture;
    const std::function<void()> throwers[] = {
        [] { throw std::runtime_error("std"); },
        [] { throw lang::ThreadInterruptedException(); },
        [] { throw lang::Exception(); },
        [] { throw 42; },
    };
    for (const auto& thrower : throwers) {
        auto counters = std::make_shared<CountingBody::Counters>();
        {
            // The functor owns the body. The thread clones it, which is the one clone expected
            // below.
            lang::Functor functor(new CountingBody(counters, thrower));
            lang::Thread thread(functor, true);
            thread.join();
            EXPECT_EQ(counters->calls.load(), 1);
            // The thread's clone is gone; the caller's callable is untouched.
            EXPECT_EQ(counters->clones.load(), 1);
            EXPECT_EQ(counters->deletes.load(), 1);
        }
        // The functor has gone out of scope and deleted the original: one clone plus one original
        // makes 2.
        EXPECT_EQ(counters->deletes.load(), 2);
    }
    EXPECT_TRUE(capture.records.empty()); // failures in bodies are not reported
}

// The body captures finished by reference, which works only because the destructor waits for the
// body. The sleep makes a destructor that returned early leave finished at false.
TEST(Thread, DestructorJoinsWhenAsked)
{
    std::atomic<bool> finished{false};
    {
        lang::Ptr<lang::Thread> thread(new lang::Thread(
            lang::Functor(new CountingBody(std::make_shared<CountingBody::Counters>(),
                                           [&] {
                                               lang::Thread::sleep(20);
                                               finished = true;
                                           })),
            true));
    }
    EXPECT_TRUE(finished.load());
}

// The body blocks on goSignal until the thread object is destroyed. A destructor that joined would
// hang here, since go is set only afterwards.
TEST(Thread, DetachedBodyOutlivesItsObject)
{
    auto counters = std::make_shared<CountingBody::Counters>();
    // The lambda holds the done promise by shared_ptr, so the promise lasts as long as either side
    // needs it.
    auto go = std::make_shared<std::promise<void>>();
    auto done = std::make_shared<std::promise<void>>();
    std::shared_future<void> goSignal = go->get_future().share();
    std::future<void> doneSignal = done->get_future();
    {
        lang::Thread thread(lang::Functor(new CountingBody(counters,
                                                           [goSignal, done] {
                                                               goSignal.wait();
                                                               done->set_value();
                                                           })),
                            false);
    }
    go->set_value(); // the object is gone; the body runs on
    doneSignal.wait();
    // The count is raised before the action runs, so it is already 1 when done is signalled.
    EXPECT_EQ(counters->calls.load(), 1);
}

// After join the object has no thread left: the priority reads 0, setting 7 changes nothing, and a
// second join or closeThread returns at once.
TEST(Thread, JoinedThreadHasNoPriorityAndIgnoresChanges)
{
    lang::Thread thread(lang::Functor(new CountingBody(std::make_shared<CountingBody::Counters>(), [] {})), true);
    // The default scheduler refuses anything but its one priority; refused
    // changes are ignored.
    int before = thread.priority();
    thread.setPriority(before + 5);
    thread.join();
    EXPECT_EQ(thread.priority(), 0);
    thread.setPriority(7);
    EXPECT_EQ(thread.priority(), 0);
    thread.join(); // without a thread: nothing
    thread.closeThread();
}

TEST(Thread, CloseThreadDetaches)
{
    auto counters = std::make_shared<CountingBody::Counters>();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> doneSignal = done->get_future();
    {
        lang::Thread thread(lang::Functor(new CountingBody(counters, [done] { done->set_value(); })), true);
        // Gives up the thread although the object was built with true, so the destructor has
        // nothing left to join.
        thread.closeThread();
        EXPECT_EQ(thread.priority(), 0);
        // With no join available, this future is what tells the test that the body ran.
        doneSignal.wait();
    }
    EXPECT_EQ(counters->calls.load(), 1);
}

// An empty functor makes the constructor throw. The one log record comes from creating that
// exception.
TEST(Thread, NullCallableCannotStart)
{
    LogCapture capture;
    try {
        lang::Thread thread(lang::Functor(), true);
        ADD_FAILURE() << "started without a body";
    } catch (const lang::Exception& e) {
        EXPECT_STREQ(e.what(), "Creating thread failed");
    }
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"Created Throwable( \"Creating thread failed\" )"}));
}

// The last handle may be released on the thread itself, which cannot join itself.
struct SelfHolder
{
    lang::Ptr<lang::Thread> thread;
    std::promise<void> released;
    std::shared_future<void> started;

    void run()
    {
        // Waits until the test has stored the handle. Otherwise the reset below could come first
        // and the test would then set the handle again.
        started.wait();
        // Drops the last handle, so the thread object is destroyed on its own thread, where
        // joining would never end.
        thread = nullptr;
        // Signalled after the reset, so the test reads the handle only once it is null.
        released.set_value();
    }
};

TEST(Thread, LastReleaseOnTheThreadItself)
{
    SelfHolder holder;
    std::promise<void> start;
    holder.started = start.get_future().share();
    std::future<void> released = holder.released.get_future();
    holder.thread = new lang::Thread(lang::Functor(lang::newFunc1(&holder, &SelfHolder::run)), true);
    start.set_value();
    released.wait();
    EXPECT_EQ(holder.thread.get(), nullptr);
}

struct Worker
{
    std::string seen;
    int runs = 0;
    void fetch(std::string url) { seen = url; }
    virtual void run() { ++runs; }
    virtual ~Worker() = default;
};

struct DerivedWorker : Worker
{
    // Adds 10 instead of 1, so the total shows which version ran.
    void run() override { runs += 10; }
};

// The function object copies url when it is built, so the later change to "changed" doesn't reach
// the call. Each thread is joined at the end of its block, before worker is read. Func2 takes the
// object before the member pointer here, Func1 the other way round.
TEST(Thread, FuncObjectsCallMembersWithCopiedArguments)
{
    DerivedWorker worker;
    {
        std::string url = "http://example.invalid/list";
        lang::Functor body(new lang::Func2<void, void (Worker::*)(std::string), Worker*, std::string>(
            &worker, &Worker::fetch, url));
        url = "changed";
        lang::Thread thread(body, true);
    }
    EXPECT_EQ(worker.seen, "http://example.invalid/list");
    {
        // Virtual members dispatch on the object.
        lang::Thread thread(lang::Functor(new lang::Func1<void, void (Worker::*)(), Worker*>(&Worker::run, &worker)),
                            true);
    }
    EXPECT_EQ(worker.runs, 10);
}

// Each functor owns its own clone, so the three calls count 3 and the empty functor adds none.
// Self-assignment must keep the callable. The delete count is compared with the clone count, so
// the number of clones an assignment makes doesn't matter: 2 clones need 3 deletes.
TEST(Functor, CopiesCloneTheCallable)
{
    auto counters = std::make_shared<CountingBody::Counters>();
    {
        lang::Functor a(new CountingBody(counters, [] {}));
        lang::Functor b(a);
        lang::Functor c;
        c = b;
        c = c;
        a();
        b();
        c();
        lang::Functor().operator()(); // empty: nothing
    }
    EXPECT_EQ(counters->calls.load(), 3);
    EXPECT_EQ(counters->deletes.load(), 1 + counters->clones.load());
}

} // namespace
