// What the reader of Lua-text tables takes, the writer writes and the reader
// reads back. Text may build with loops a table that its written form cannot
// carry (nested past the parser's syntax levels or the writer's stack, more
// keys and values than a function's constants, inner tables nested in lists
// past the parser's registers, more text than a save may have); the writer
// refuses only those, and readBack takes only what leaves room below the
// writer's limits, as a table that reads back equal. And text that would
// parse or run for hours is refused after its time, or stopped at once by a
// stop request, its parse included.

#include "lua/LuaTable.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lang/StopRequest.h"
#include "lua/LuaState.h"
#include "lua/LuaTestSupport.h"
#include "lua/LuaTextFixture.h"
#include "lua/SlowLuaText.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using lua::LuaException;
using lua::LuaReadBudget;
using lua::LuaTable;
using lua::LuaTextLimits;

namespace
{

// The size a save's text may have.
const size_t SAVE_TEXT_LIMIT = (size_t(16) << 20) - 1;
const LuaTextLimits WRITTEN = LuaTextLimits::readable(SAVE_TEXT_LIMIT);
const LuaTextLimits TAKEN = LuaTextLimits::takenToWriteBack(SAVE_TEXT_LIMIT);

// Whatever the machine's speed: time is given for an hour.
LuaReadBudget* hourBudget()
{
    return new LuaReadBudget(LuaReadBudget::INSTRUCTION_LIMIT, LuaReadBudget::MEMORY_LIMIT, 3600);
}

// Text up to the limit; past it, the write ends.
class BoundedOutput : public io::OutputStream
{
public:
    struct Full
    {};
    void write(const void* data, int count) override
    {
        if (text.size() + size_t(count) > SAVE_TEXT_LIMIT)
            throw Full();
        text.append(static_cast<const char*>(data), size_t(count));
    }
    std::string text;
};

class LuaTextLimitsTest : public luatest::LuaTextFixture
{
protected:
    struct Outcome
    {
        bool accepted;
        std::string message;
        LuaTable table;
    };

    LuaTable readSlowly(const std::string& text)
    {
        std::unique_ptr<LuaReadBudget> budget(hourBudget());
        LuaTable table(&state);
        io::ByteArrayInputStream in(text.data(), int(text.size()));
        table.read(in, *budget);
        return table;
    }

    // The table the reader gives for text, as readBack takes it, or its
    // refusal.
    Outcome readBackOf(const std::string& text, LuaTable& read)
    {
        read = readSlowly(text);
        std::unique_ptr<LuaReadBudget> budget(hourBudget());
        try {
            return {true, "", read.readBack(std::vector<unsigned char>(text.begin(), text.end()), "back", TAKEN,
                                            *budget)};
        } catch (const LuaException& e) {
            return {false, e.what(), LuaTable()};
        }
    }

    // What writeFile of the writer's limits makes of the table, or its
    // refusal.
    Outcome writtenFileOf(const LuaTable& table)
    {
        io::ByteArrayOutputStream out;
        try {
            table.writeFile(out, WRITTEN);
        } catch (const LuaException& e) {
            return {false, e.what(), LuaTable()};
        }
        return {true, "", readSlowly(std::string(out.data().begin(), out.data().end()))};
    }

    // Whether the table's plain write, in the order of this walk, reads back.
    bool writesAndReadsBack(const LuaTable& table)
    {
        try {
            BoundedOutput out;
            table.write(out, 0, false);
            readSlowly(out.text);
            return true;
        } catch (const LuaException&) {
            return false;
        } catch (const BoundedOutput::Full&) {
            return false;
        }
    }

    std::string writtenText(const LuaTable& table)
    {
        io::ByteArrayOutputStream out;
        table.write(out, 0, false);
        return std::string(out.data().begin(), out.data().end());
    }

    // Once taken, the table writes text that reads back equal, and that
    // table's text (its entries in another order) again.
    void expectRoundTrip(const LuaTable& original, const LuaTable& taken, const char* what)
    {
        EXPECT_TRUE(sameTables(original, taken)) << what;
        LuaTable again = taken;
        for (int round = 0; round < 3; ++round) {
            io::ByteArrayOutputStream out;
            again.write(out, 0, false);
            ASSERT_LE(out.data().size(), SAVE_TEXT_LIMIT) << what;
            again = readSlowly(std::string(out.data().begin(), out.data().end()));
            EXPECT_TRUE(sameTables(original, again)) << what << ", round " << round;
        }
    }
};

// t and a chain of depth tables under it, each under step (c.a or c[1]):
// depth + 1 levels.
std::string nested(int depth, const char* step)
{
    return "t = {} local c = t for i = 1, " + std::to_string(depth) + " do " + step + " = {} c = " + step +
           " end c.leaf = 'x'";
}

// Lists depth deep, each of 49 numbers and then the next list, and in the
// last one last items: 50 registers a list, and the last one's own and its
// items'.
std::string itemsBefore(int depth, int last = 0)
{
    return "t = {} local c = t for d = 1, " + std::to_string(depth) +
           " do for i = 1, 49 do c[i] = i end c[50] = {} c = c[50] end for i = 1, " + std::to_string(last) +
           " do c[i] = i end";
}

// keys different numbers under t, and true: keys + 2 constants with "t".
std::string keys(int keys)
{
    return "t = {} for i = 1, " + std::to_string(keys) + " do t[i + 0.5] = true end";
}

// A top-level string written as s = "...", the line bytes long.
std::string line(size_t bytes)
{
    return "local function rep(n) if n == 0 then return '' end local h = rep((n - n % 2) / 2) h = h .. h "
           "if n % 2 == 1 then h = h .. 'x' end return h end s = rep(" +
           std::to_string(bytes - 7) + ")";
}

} // namespace

// Each limit at, below and above its bound, on both sides: the reader of a
// save takes a table only as far as its writer can write it back with the
// game's additions; the writer writes whatever reads back.
TEST_F(LuaTextLimitsTest, TheWriterWritesWhatReadsBackAndTheReaderTakesLessByTheRoomForAdditions)
{
    ASSERT_EQ(188, WRITTEN.nesting);
    ASSERT_EQ(100, TAKEN.nesting);
    ASSERT_EQ(262143u, WRITTEN.constants);
    ASSERT_EQ(250000u, TAKEN.constants);
    ASSERT_EQ(249, WRITTEN.registers);
    ASSERT_EQ(249, TAKEN.registers);
    ASSERT_EQ(SAVE_TEXT_LIMIT - (1u << 20), TAKEN.bytes);
    struct Case
    {
        const char* what;
        std::string text;
        // Empty: the save reader takes it; else a part of its refusal.
        const char* taken;
        // Empty: the writer writes it; else a part of its refusal.
        const char* written;
        // Refused by the writer for the syntax levels it keeps for the
        // reader's callers: its plain write, in this walk's order, still
        // reads back here.
        bool withinParser = false;
    };
    const char* const DEEP = "its tables nest more than 100 deep";
    const char* const TOO_DEEP = "its tables nest more than 188 deep";
    const char* const MANY = "different keys and values, more than the 250000 a text may";
    const char* const TOO_MANY = "different keys and values, more than the 262143 a text may";
    const char* const LISTS = "its tables nest too deep inside lists";
    const char* const LONG = "its text is more than 15728639 bytes";
    const char* const TOO_LONG = "its text is more than 16777215 bytes";
    const Case cases[] = {
        {"nested 100 deep by names", nested(99, "c.a"), "", ""},
        {"nested 100 deep in lists", nested(99, "c[1]"), "", ""},
        // Every key past the first 256 constants is read into a register.
        {"nested 100 deep after 1,000 other keys",
         "t = {} for i = 1, 1000 do t['k' .. i] = i end local c = t "
         "for i = 1, 99 do c['n' .. i] = {} c = c['n' .. i] end",
         "", ""},
        {"nested 101 deep", nested(100, "c.a"), DEEP, ""},
        {"nested 188 deep", nested(187, "c.a"), DEEP, ""},
        {"nested 189 deep", nested(188, "c.a"), DEEP, TOO_DEEP, true},
        {"nested 198 deep", nested(197, "c[1]"), DEEP, TOO_DEEP, true},
        {"nested 199 deep", nested(198, "c[1]"), DEEP, TOO_DEEP},
        {"nested 500 deep", nested(500, "c.a"), DEEP, TOO_DEEP},
        {"nested 3,000 deep", nested(3000, "c[1]"), DEEP, TOO_DEEP},
        {"20,000 named keys", "t = {} for i = 1, 20000 do t['key' .. i] = i end", "", ""},
        // Numbers for most keys: making strings of many numbers takes a
        // second of the read's time.
        {"250,000 constants", keys(249998), "", ""},
        {"250,001 constants", keys(249999), MANY, ""},
        {"262,143 constants", keys(262141), MANY, ""},
        {"262,144 constants", keys(262142), MANY, TOO_MANY},
        {"300,000 keys", keys(300000), MANY, TOO_MANY},
        {"240,000 keys and 20,000 names",
         "t = {} for i = 1, 240000 do t[i + 0.5] = true end for i = 1, 20000 do t['key' .. i] = true end", MANY,
         ""},
        // The constants are the whole text's, not each table's.
        {"300,000 keys over 30 tables",
         "t = {} for j = 1, 30 do local u = {} for i = 1, 10000 do u[j * 10000 + i + 0.5] = true end t[j] = u end",
         MANY, TOO_MANY},
        {"1,000,000 array items", "t = {} for i = 1, 1000000 do t[i] = true end", "", ""},
        {"300,000 different numbers", "t = {} for i = 1, 300000 do t[i] = i end", MANY, TOO_MANY},
        // 49 items wait in registers at each level for the one inner table.
        {"inner tables after 49 items, 4 deep", itemsBefore(4), "", ""},
        {"inner tables after 49 items, 4 deep, then 48 items", itemsBefore(4, 48), "", ""},
        {"inner tables after 49 items, 4 deep, then 49 items", itemsBefore(4, 49), LISTS, LISTS},
        {"inner tables after 49 items, 5 deep", itemsBefore(5), LISTS, LISTS},
        // A key without a numeral is computed into a register of its own.
        {"inner tables after 49 items, 4 deep, then 47 items and a table under 1/0",
         itemsBefore(4, 47) + " c[1/0] = {}", LISTS, LISTS},
        {"text of 15 MiB less two bytes", line(TAKEN.bytes - 1), "", ""},
        {"text of 15 MiB less a byte", line(TAKEN.bytes), "", ""},
        {"text of 15 MiB", line(TAKEN.bytes + 1), LONG, ""},
        {"text of 16 MiB less two bytes", line(SAVE_TEXT_LIMIT - 1), LONG, ""},
        {"text of 16 MiB less a byte", line(SAVE_TEXT_LIMIT), LONG, ""},
        {"text of 16 MiB", line(SAVE_TEXT_LIMIT + 1), LONG, TOO_LONG},
        {"three strings of 6 MiB",
         "t = {} local s = 'xxx' for i = 1, 21 do s = s .. s end t.a, t.b, t.c = s, s .. 'b', s .. 'c'", LONG,
         TOO_LONG},
        // Written out whole each time it is met: 2^40 copies.
        {"an inner table met 2^40 times", "t = {} local a = {} for i = 1, 40 do a = {a, a} end t.a = a", LONG,
         TOO_LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LuaTable read;
        const Outcome taken = readBackOf(c.text, read);
        const bool take = std::strlen(c.taken) == 0;
        EXPECT_EQ(take, taken.accepted) << taken.message;
        if (take && taken.accepted)
            expectRoundTrip(read, taken.table, c.what);
        if (!take) {
            EXPECT_NE(std::string::npos, taken.message.find(c.taken)) << taken.message;
        }
        const Outcome written = writtenFileOf(read);
        const bool write = std::strlen(c.written) == 0;
        EXPECT_EQ(write, written.accepted) << written.message;
        if (write && written.accepted) {
            EXPECT_TRUE(sameTables(read, written.table));
        }
        if (!write) {
            EXPECT_NE(std::string::npos, written.message.find(c.written)) << written.message;
        }
        // The writer refuses only tables whose plain write fails or does
        // not read back.
        EXPECT_EQ(write || c.withinParser, writesAndReadsBack(read));
        EXPECT_EQ(0, state.top());
    }
}

// The limits are the writer's too: a table past them is not written, the
// limit named; one inside them writes its text as write does, byte for byte.
TEST_F(LuaTextLimitsTest, WriteFileRefusesWhatReadBackRefusesAndWritesTheRestAsWriteDoes)
{
    luatest::run(state, "t = {score = 10, list = {1, 2, {x = 'y'}}, name = 'a \"b\"', n = 0.1}");
    const LuaTable plain = state.globals().getTable("t");
    io::ByteArrayOutputStream limited;
    plain.writeFile(limited, WRITTEN);
    EXPECT_EQ(writtenText(plain), std::string(limited.data().begin(), limited.data().end()));

    luatest::run(state, "deep = {} local c = deep for i = 1, 200 do c.a = {} c = c.a end");
    io::ByteArrayOutputStream refused;
    try {
        state.globals().getTable("deep").writeFile(refused, WRITTEN);
        ADD_FAILURE();
    } catch (const LuaException& e) {
        EXPECT_STREQ("its tables nest more than 188 deep", e.what());
    }
    io::ByteArrayOutputStream small;
    EXPECT_THROW(plain.writeFile(small, LuaTextLimits::readable(20)), LuaException);
    EXPECT_LE(small.data().size(), 20u);
    EXPECT_EQ(0, state.top());
}

// A plain export is held to nothing but its size and the writer's stack: a
// table nested 150 deep writes, as does one of 300,000 different numbers.
TEST_F(LuaTextLimitsTest, AnUnlimitedWriteRefusesOnlyTextPastItsSizeAndTablesPastTheWritersStack)
{
    struct Case
    {
        const char* what;
        std::string text;
        // Empty: written as write writes it.
        const char* refusal;
    };
    const Case cases[] = {
        {"nested 150 deep", nested(149, "c.a"), ""},
        {"nested 500 deep", nested(499, "c[1]"), ""},
        {"300,000 different numbers", "t = {} for i = 1, 300000 do t[i] = i end", ""},
        {"inner tables after 49 items, 6 deep", itemsBefore(6), ""},
        {"nested 3,000 deep", nested(3000, "c.a"), "Lua stack overflow: tables nested too deep to write"},
        {"an inner table met 2^40 times", "t = {} local a = {} for i = 1, 40 do a = {a, a} end t.a = a",
         "its text is more than 8388608 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LuaTable table = readSlowly(c.text);
        io::ByteArrayOutputStream out;
        try {
            table.writeFile(out, LuaTextLimits::unlimited(size_t(8) << 20));
            EXPECT_STREQ("", c.refusal);
            EXPECT_EQ(writtenText(table), std::string(out.data().begin(), out.data().end()));
        } catch (const LuaException& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.refusal)) << e.what();
            EXPECT_STRNE("", c.refusal) << e.what();
        }
        EXPECT_EQ(0, state.top());
    }
}

// What the writer would leave out of a table read from text (a table that
// holds itself, a table or a function as a key, a function as a value, a
// reserved key) makes it one that cannot be written back whole: readBack
// refuses it, naming the entry, while writeFile leaves the entry out as an
// exit save of the scripts' own tables does.
TEST_F(LuaTextLimitsTest, ATableTheWriterCannotWriteWholeIsRefusedByReadBackNamingTheEntry)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* refusal;
        // The warning of a lenient write; empty when it leaves the entry out
        // silently.
        const char* warning;
    };
    const Case cases[] = {
        {"a table that holds itself", "volume = 1 loop = {} loop.self = loop",
         "its entry with key \"self\" would be left out (the table contains itself)",
         "Lua-text: entry with key \"self\" left out: the table contains itself"},
        {"a deeper cycle", "a = {b = {c = {}}} a.b.c.back = a",
         "its entry with key \"back\" would be left out (the table contains itself)",
         "Lua-text: entry with key \"back\" left out: the table contains itself"},
        {"a table as a key", "t = {} t[{}] = 1",
         "its entry with key of type TABLE would be left out (keys of this type have no text)",
         "Lua-text: entry with key of type TABLE left out: keys of this type have no text"},
        {"a function as a key", "t = {} t[function() end] = 1",
         "its entry with key of type FUNCTION would be left out (keys of this type have no text)",
         "Lua-text: entry with key of type FUNCTION left out: keys of this type have no text"},
        {"a function as a value", "volume = 1 f = function() end",
         "its entry with key \"f\" would be left out (values of this type have no text)", ""},
        {"a reserved key", "t = {this = 1}", "its entry with key \"this\" would be left out (the key is reserved)",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LuaTable read;
        const Outcome outcome = readBackOf(c.text, read);
        EXPECT_FALSE(outcome.accepted);
        EXPECT_EQ(c.refusal, outcome.message);
        luatest::WarningRecorder warnings;
        io::ByteArrayOutputStream out;
        read.writeFile(out, WRITTEN);
        EXPECT_EQ(std::strlen(c.warning) ? std::vector<std::string>{c.warning} : std::vector<std::string>{},
                  warnings.messages);
        EXPECT_EQ(0, state.top());
    }
}

// Any write of tables nested thousands deep ends with an error, well before
// the writer's recursion could run out of the thread's stack.
TEST_F(LuaTextLimitsTest, APlainWriteOfTablesNestedThousandsDeepIsRefused)
{
    const LuaTable deep = readText(nested(3000, "c.a")).getTable("t");
    io::ByteArrayOutputStream out;
    try {
        deep.write(out, 0, false);
        ADD_FAILURE();
    } catch (const LuaException& e) {
        EXPECT_STREQ("Lua stack overflow: tables nested too deep to write", e.what());
    }
    EXPECT_EQ(0, state.top());
}

namespace
{

// Sets x, reads for hours, then would set y.
const std::string HOURS = "x = 1\n" + luatest::HOURS_OF_READING + "\ny = 2";

} // namespace

TEST_F(LuaTextLimitsTest, TextThatWouldRunForHoursIsRefusedAfterItsTime)
{
    luatest::WarningRecorder warnings("LuaState");
    LuaTable table(&state);
    io::ByteArrayInputStream in(HOURS.data(), int(HOURS.size()));
    try {
        table.read(in);
        ADD_FAILURE();
    } catch (const LuaException& e) {
        EXPECT_STREQ("Refused Lua table text ByteArrayInputStream: it runs for more than 1 s", e.what());
    }
    EXPECT_EQ(1.0f, table.getNumber("x"));
    EXPECT_TRUE(table.isNil("y"));
    EXPECT_EQ(std::vector<std::string>{"Lua table text ByteArrayInputStream is slow to read; it is refused after 1 s"},
              warnings.messages);
    EXPECT_EQ(0, state.top());
    // The hook and the limits are gone: a long loop outside a read runs on.
    luatest::run(state, "n = 0 for i = 1, 100000 do n = n + 1 end");
    EXPECT_EQ(100000.0f, luatest::globalNumber(state, "n"));
}

TEST_F(LuaTextLimitsTest, AStopRequestEndsAReadAndRefusesTheNextOnes)
{
    {
        luatest::StopWhenSlow stopper;
        LuaTable table(&state);
        io::ByteArrayInputStream in(HOURS.data(), int(HOURS.size()));
        try {
            table.read(in);
            ADD_FAILURE();
        } catch (const lang::StoppedException& e) {
            EXPECT_STREQ("Stopped by SIGTERM while reading Lua table text ByteArrayInputStream", e.what());
        }
        EXPECT_EQ(1.0f, table.getNumber("x"));
        EXPECT_TRUE(table.isNil("y"));

        // While the request stands, a read runs nothing at all.
        const std::string quick = "z = 3";
        io::ByteArrayInputStream quickIn(quick.data(), int(quick.size()), "quick");
        try {
            table.read(quickIn);
            ADD_FAILURE();
        } catch (const lang::StoppedException& e) {
            EXPECT_STREQ("Stopped by SIGTERM while reading Lua table text quick", e.what());
        }
        EXPECT_TRUE(table.isNil("z"));
    }
    EXPECT_EQ(0, state.top());
    EXPECT_EQ(3.0f, readText("z = 3").getNumber("z"));
}

namespace
{

// Text of many small pieces, "k<n> = <n>" lines up to a last "last = 1",
// that at its Nth read sets the stop request or lets the coarse clock pass
// 20 ms (so that a budget of no time looks at the processor's), and counts
// the reads after it.
class PiecesInput : public io::InputStream
{
public:
    enum Event
    {
        STOP,
        CLOCK
    };

    PiecesInput(int at, Event event) : m_at(at), m_event(event)
    {
        for (int i = 0; m_text.size() < (size_t(1) << 20); ++i)
            m_text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
        m_text += "last = 1\n";
    }
    int read(void* data, int size) override
    {
        ++m_reads;
        if (m_reads == m_at)
            happen();
        const int n = int(std::min(size_t(size), m_text.size() - m_offset));
        std::memcpy(data, m_text.data() + m_offset, size_t(n));
        m_offset += size_t(n);
        return n;
    }
    int available() const override { return int(m_text.size() - m_offset); }
    std::string toString() const override { return "pieces"; }
    int readsAfter() const { return m_reads - m_at; }

private:
    void happen()
    {
        if (m_event == STOP) {
            lang::StopRequest::set(SIGTERM);
            return;
        }
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC_COARSE, &start);
        do
            clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < 20000000L);
    }

    std::string m_text;
    size_t m_offset = 0;
    int m_reads = 0;
    int m_at;
    Event m_event;
};

struct StopCleared
{
    ~StopCleared() { lang::StopRequest::clear(); }
};

} // namespace

// The parse is inside the budget: a stop request, or the end of the time,
// ends it before the next piece of text is read, and the chunk never runs.
TEST_F(LuaTextLimitsTest, AStopOrTheEndOfTheTimeEndsTheParseAtTheNextPiece)
{
    {
        const StopCleared cleared;
        PiecesInput in(5, PiecesInput::STOP);
        LuaTable table(&state);
        try {
            table.read(in);
            ADD_FAILURE();
        } catch (const lang::StoppedException& e) {
            EXPECT_STREQ("Stopped by SIGTERM while reading Lua table text pieces", e.what());
        }
        EXPECT_EQ(0, in.readsAfter());
        EXPECT_EQ(0, table.size());
    }
    {
        PiecesInput in(5, PiecesInput::CLOCK);
        LuaTable table(&state);
        try {
            LuaReadBudget budget(LuaReadBudget::INSTRUCTION_LIMIT, LuaReadBudget::MEMORY_LIMIT, 0);
            table.read(in, budget);
            ADD_FAILURE();
        } catch (const LuaException& e) {
            EXPECT_STREQ("Refused Lua table text pieces: it runs for more than 0 s", e.what());
        }
        EXPECT_EQ(0, in.readsAfter());
        EXPECT_EQ(0, table.size());
    }
    EXPECT_EQ(0, state.top());
    // The hook and the limits are gone.
    luatest::run(state, "n = 0 for i = 1, 100000 do n = n + 1 end");
    EXPECT_EQ(100000.0f, luatest::globalNumber(state, "n"));
}

// One budget spans several reads, as a save's read and its read-back do:
// their instructions add up, and once it is spent, or its time is, every
// later read is refused at once.
TEST_F(LuaTextLimitsTest, ReadsWithOneBudgetSpendItTogether)
{
    const std::string loop = "n = 0 for i = 1, 100 do n = n + i end";
    {
        LuaReadBudget budget(600, LuaReadBudget::MEMORY_LIMIT, 3600);
        LuaTable first(&state);
        io::ByteArrayInputStream in(loop.data(), int(loop.size()), "first");
        first.read(in, budget);
        EXPECT_EQ(5050.0f, first.getNumber("n"));
        EXPECT_FALSE(budget.refused());
        LuaTable second(&state);
        io::ByteArrayInputStream again(loop.data(), int(loop.size()), "second");
        try {
            second.read(again, budget);
            ADD_FAILURE();
        } catch (const LuaException& e) {
            EXPECT_STREQ("Refused Lua table text second: it runs for more than 600 instructions", e.what());
        }
        EXPECT_TRUE(budget.refused());
    }
    {
        LuaReadBudget budget(LuaReadBudget::INSTRUCTION_LIMIT, LuaReadBudget::MEMORY_LIMIT, 0);
        PiecesInput in(3, PiecesInput::CLOCK);
        LuaTable table(&state);
        EXPECT_THROW(table.read(in, budget), LuaException);
        EXPECT_TRUE(budget.refused());
        // A table that reads back only through the text it writes: its
        // read-back spends what is left, nothing.
        luatest::run(state, "t = {b = 2, a = 1, c = 3}");
        const LuaTable t = state.globals().getTable("t");
        try {
            t.readBack(std::vector<unsigned char>{'x'}, "t as written back", TAKEN, budget);
            ADD_FAILURE();
        } catch (const LuaException& e) {
            EXPECT_STREQ("Refused Lua table text t as written back: it runs for more than 0 s", e.what());
        }
    }
    EXPECT_EQ(0, state.top());
}
