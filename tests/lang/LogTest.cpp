/*
 * Exercises the log hub through its free functions: tests register listeners, send events, then
 * check what arrived and how large the format buffer has become. The hub's state is shared by the
 * whole process, so each test has to leave no listener behind; a buffer size of 0 marks the hub
 * without state. Captures unregister when their scope ends, while the other listeners are plain
 * structs that the tests add and remove by hand.
 */
#include "lang/System.h"
#include "lang/log.h"

#include "lang/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace
{

using testing_lang::LogCapture;

// Appends its id to a shared journal, so the call order is visible.
struct OrderListener : lang::log::Listener
{
    void onLogEvent(const lang::log::Event&) override { journal->push_back(id); }
    int id = 0;
    // Must be set before the listener is registered, since onLogEvent dereferences it unchecked.
    std::vector<int>* journal = nullptr;
};

TEST(LogHub, NoListenerMeansNoState)
{
    // Holds only if no earlier test in the same process left a listener registered.
    EXPECT_EQ(lang::log::formatBufferSize(), 0u);
    lang::log::log("Tag", __FILE__, "f", 1, lang::log::INFO, "dropped %d", 1);
    lang::log::removeListener(nullptr); // without state: nothing happens
    LogCapture capture;
    EXPECT_EQ(lang::log::formatBufferSize(), 512u);
    EXPECT_TRUE(capture.records.empty());
}

TEST(LogHub, EventCarriesTheCallersOrigin)
{
    LogCapture capture;
    // The clock is read on both sides of the call, so the event's time can be bounded without
    // knowing it exactly.
    int64_t before = lang::System::currentTimeMillis();
    lang::log::log("GameApp", "game.cpp", "update", 77, lang::log::ERROR, "%s=%d\n", "x", 5);
    int64_t after = lang::System::currentTimeMillis();
    ASSERT_EQ(capture.records.size(), 1u);
    const LogCapture::Record& r = capture.records[0];
    EXPECT_EQ(r.message, "x=5\n"); // the hub keeps the caller's newline
    EXPECT_EQ(r.tag, "GameApp");
    EXPECT_EQ(r.file, "game.cpp");
    EXPECT_EQ(r.function, "update");
    EXPECT_EQ(r.line, 77);
    EXPECT_EQ(r.priority, 1);
    // Seconds from time() and milliseconds from the clock may straddle a second.
    EXPECT_GE(r.time, before - 1000);
    EXPECT_LE(r.time, after + 1000);
}

TEST(LogHub, NullOriginAndOddPrioritiesPassThrough)
{
    LogCapture capture;
    lang::log::log("", nullptr, nullptr, 0, 42, "plain");
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_EQ(capture.records[0].file, "");
    EXPECT_EQ(capture.records[0].priority, 42);
    EXPECT_EQ(capture.records[0].tag, "");
}

TEST(LogHub, ListenersRunInAddressOrderOnce)
{
    std::vector<int> journal;
    // Array elements lie at ascending addresses, so the ids 0, 1, 2 also give the address order,
    // whatever the order of registration.
    OrderListener listeners[3];
    for (int i = 0; i < 3; ++i) {
        listeners[i].id = i;
        listeners[i].journal = &journal;
    }
    // Registered backwards and one twice; called by ascending address, once each.
    lang::log::addListener(&listeners[2]);
    lang::log::addListener(&listeners[0]);
    lang::log::addListener(&listeners[1]);
    lang::log::addListener(&listeners[0]);
    lang::log::log("T", nullptr, nullptr, 0, 3, "m");
    EXPECT_EQ(journal, (std::vector<int>{0, 1, 2}));

    journal.clear();
    lang::log::removeListener(&listeners[1]);
    lang::log::log("T", nullptr, nullptr, 0, 3, "m");
    EXPECT_EQ(journal, (std::vector<int>{0, 2}));

    lang::log::removeListener(&listeners[0]);
    lang::log::removeListener(&listeners[0]); // not registered any more: ignored
    lang::log::removeListener(&listeners[2]);
    // Taking out the last listener also drops the buffer, so the size is 0 again and not 512.
    EXPECT_EQ(lang::log::formatBufferSize(), 0u);
    journal.clear();
    lang::log::log("T", nullptr, nullptr, 0, 3, "m");
    EXPECT_TRUE(journal.empty());
}

TEST(LogHub, BufferGrowsForLongMessagesAndStartsOverWhenEmptied)
{
    {
        LogCapture capture;
        // The terminating zero counts: 511 characters need 512 bytes and just fit, while 512
        // characters need 513 and force the buffer to grow to exactly that.
        const std::string fits(511, 'a');
        lang::log::log("T", nullptr, nullptr, 0, 3, "%s", fits.c_str());
        EXPECT_EQ(lang::log::formatBufferSize(), 512u);
        const std::string over(512, 'b');
        lang::log::log("T", nullptr, nullptr, 0, 3, "%s", over.c_str());
        EXPECT_EQ(lang::log::formatBufferSize(), 513u);
        const std::string huge(100000, 'c');
        lang::log::log("T", nullptr, nullptr, 0, 3, "<%s>", huge.c_str());
        // 100000 characters, two angle brackets and the terminating zero make 100003.
        EXPECT_EQ(lang::log::formatBufferSize(), 100003u);
        // Never shrinks while the hub lives.
        lang::log::log("T", nullptr, nullptr, 0, 3, "short");
        EXPECT_EQ(lang::log::formatBufferSize(), 100003u);
        EXPECT_EQ(capture.messages(), (std::vector<std::string>{fits, over, "<" + huge + ">", "short"}));
    }
    // The first capture has left its scope and emptied the hub, so this one begins with a new
    // buffer of the initial size.
    LogCapture again;
    EXPECT_EQ(lang::log::formatBufferSize(), 512u);
}

// A listener may log itself; the nested event reaches every listener too.
struct EchoListener : lang::log::Listener
{
    void onLogEvent(const lang::log::Event& event) override
    {
        messages.push_back(event.message);
        // Ends the recursion: the nested event carries the tag "echo", so it is stored but not
        // answered. Without this test each answer would trigger another one.
        if (event.tag != "echo")
            lang::log::log("echo", nullptr, nullptr, 0, 4, "re: %s", event.message.c_str());
    }
    std::vector<std::string> messages;
};

TEST(LogHub, ListenerMayLog)
{
    EchoListener echo;
    lang::log::addListener(&echo);
    lang::log::log("T", nullptr, nullptr, 0, 3, "hi");
    lang::log::removeListener(&echo);
    // The message is stored before the nested call, so "hi" stands ahead of its answer.
    EXPECT_EQ(echo.messages, (std::vector<std::string>{"hi", "re: hi"}));
}

// logInternal takes a va_list, which only a variadic function can set up, hence this wrapper.
void callInternal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    lang::log::logInternal("T", "f.cpp", "g", 3, 2, format, args);
    va_end(args);
}

TEST(LogHub, LogInternalTrimsOneNewlineAndUsesSeconds)
{
    LogCapture capture;
    callInternal("a %d\n\n", 1);
    callInternal("b %s\n", "x");
    callInternal("c");
    ASSERT_EQ(capture.records.size(), 3u);
    // Only one newline goes: "a 1" followed by two keeps one, and a message without any is left as
    // it is.
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"a 1\n", "b x", "c"}));
    // Read after the three calls, so the events may carry an earlier second; the lower bound
    // leaves room for that.
    int64_t seconds = lang::System::currentTimeMillis() / 1000;
    EXPECT_LE(capture.records[0].time, seconds + 1);
    EXPECT_GE(capture.records[0].time, seconds - 2);
}

TEST(LogHub, PriorityNames)
{
    struct Case
    {
        int priority;
        const char* text;
    };
    // Names exist for 0 to 5 only; values on either side, negative ones included, must give the
    // fallback text.
    const Case cases[] = {{0, "AUDIT"}, {1, "ERROR"},   {2, "WARNING"}, {3, "INFO"},   {4, "DEBUG"},
                          {5, "VERBOSE"}, {6, "UNKNOWN"}, {-1, "UNKNOWN"}, {100, "UNKNOWN"}};
    for (const Case& c : cases)
        EXPECT_STREQ(lang::log::priorityToString(c.priority), c.text) << c.priority;
}

} // namespace
