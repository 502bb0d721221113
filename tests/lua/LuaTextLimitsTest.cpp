// What the reader of Lua-text tables takes, the writer writes and the reader
// reads back. Text may build with loops a table that its written form cannot
// carry (nested past the parser's syntax levels or the writer's stack, more
// keys and values than a function's constants, inner tables nested in lists
// past the parser's registers, more text than a save may have); readBack
// refuses those, and takes the rest as a table that reads back equal. And
// text that would run for hours is refused after its time, or stopped at once
// by a stop request.

#include "lua/LuaTable.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lang/StopRequest.h"
#include "lua/LuaState.h"
#include "lua/LuaTestSupport.h"
#include "lua/LuaTextFixture.h"
#include "lua/SlowLuaText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using lua::LuaException;
using lua::LuaTable;

namespace
{

// The size a save's text may have.
const size_t SAVE_TEXT_LIMIT = (size_t(16) << 20) - 1;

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

    // The table the reader gives for text, as readBack takes it, or its
    // refusal.
    Outcome readBackOf(const std::string& text, LuaTable& read)
    {
        read = readText(text);
        try {
            return {true, "",
                    read.readBack(std::vector<unsigned char>(text.begin(), text.end()), "back", SAVE_TEXT_LIMIT)};
        } catch (const LuaException& e) {
            return {false, e.what(), LuaTable()};
        }
    }

    // Whether the table's plain write, in the order of this walk, reads back.
    bool writesAndReadsBack(const LuaTable& table)
    {
        try {
            BoundedOutput out;
            table.write(out, 0, false);
            readText(out.text);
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
            again = readText(std::string(out.data().begin(), out.data().end()));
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

// Lists depth deep, each of 49 numbers and then the next list.
std::string itemsBefore(int depth)
{
    return "t = {} local c = t for d = 1, " + std::to_string(depth) +
           " do for i = 1, 49 do c[i] = i end c[50] = {} c = c[50] end";
}

} // namespace

TEST_F(LuaTextLimitsTest, TablesTheWrittenTextCannotCarryAreRefusedTheOthersReadBackEqual)
{
    struct Case
    {
        const char* what;
        std::string text;
        // Empty: taken; else a part of the refusal.
        const char* refusal;
        // Refused for the room kept below the parser's own limit: its plain
        // write, in this walk's order, still reads back.
        bool withinParser = false;
    };
    const Case cases[] = {
        {"nested 100 deep by names", nested(99, "c.a"), ""},
        {"nested 100 deep in lists", nested(99, "c[1]"), ""},
        // Every key past the first 256 constants is read into a register.
        {"nested 100 deep after 1,000 other keys",
         "t = {} for i = 1, 1000 do t['k' .. i] = i end local c = t "
         "for i = 1, 99 do c['n' .. i] = {} c = c['n' .. i] end",
         ""},
        {"nested 101 deep", nested(100, "c.a"), "its tables nest more than 100 deep", true},
        {"nested 500 deep", nested(500, "c.a"), "its tables nest more than 100 deep"},
        {"nested 3,000 deep", nested(3000, "c[1]"), "its tables nest more than 100 deep"},
        // Numbers for most keys: making strings of many numbers takes a
        // second of the read's time.
        {"200,000 keys", "t = {} for i = 1, 200000 do t[i + 0.5] = true end", ""},
        {"20,000 named keys", "t = {} for i = 1, 20000 do t['key' .. i] = i end", ""},
        {"300,000 keys", "t = {} for i = 1, 300000 do t[i + 0.5] = true end",
         "different keys and values, more than the 250000 a text may"},
        {"240,000 keys and 20,000 names",
         "t = {} for i = 1, 240000 do t[i + 0.5] = true end for i = 1, 20000 do t['key' .. i] = true end",
         "different keys and values, more than the 250000 a text may", true},
        // The constants are the whole text's, not each table's.
        {"300,000 keys over 30 tables",
         "t = {} for j = 1, 30 do local u = {} for i = 1, 10000 do u[j * 10000 + i + 0.5] = true end t[j] = u end",
         "different keys and values, more than the 250000 a text may"},
        {"1,000,000 array items", "t = {} for i = 1, 1000000 do t[i] = true end", ""},
        {"300,000 different numbers", "t = {} for i = 1, 300000 do t[i] = i end",
         "different keys and values, more than the 250000 a text may"},
        // 49 items wait in registers at each level for the one inner table.
        {"inner tables after 49 items, 4 deep", itemsBefore(4), ""},
        {"inner tables after 49 items, 5 deep", itemsBefore(5), "its tables nest too deep inside lists"},
        {"a string of 6 MiB", "t = {} local s = 'xxx' for i = 1, 21 do s = s .. s end t.s = s", ""},
        {"three strings of 6 MiB",
         "t = {} local s = 'xxx' for i = 1, 21 do s = s .. s end t.a, t.b, t.c = s, s .. 'b', s .. 'c'",
         "its text is more than 16777215 bytes"},
        // Written out whole each time it is met: 2^40 copies.
        {"an inner table met 2^40 times", "t = {} local a = {} for i = 1, 40 do a = {a, a} end t.a = a",
         "its text is more than 16777215 bytes"},
    };
    for (const Case& c : cases) {
        LuaTable read;
        const Outcome outcome = readBackOf(c.text, read);
        const bool accept = std::strlen(c.refusal) == 0;
        EXPECT_EQ(accept, outcome.accepted) << c.what << ": " << outcome.message;
        if (accept && outcome.accepted)
            expectRoundTrip(read, outcome.table, c.what);
        if (!accept) {
            EXPECT_NE(std::string::npos, outcome.message.find(c.refusal)) << c.what << ": " << outcome.message;
        }
        // Every other refusal is of a table whose plain write fails or does
        // not read back.
        EXPECT_EQ(accept || c.withinParser, writesAndReadsBack(read)) << c.what;
        EXPECT_EQ(0, state.top()) << c.what;
    }
}

// The limits are the writer's too: a table past them is not written, the
// limit named; one inside them writes its text as write does, byte for byte.
TEST_F(LuaTextLimitsTest, WriteFileRefusesWhatReadBackRefusesAndWritesTheRestAsWriteDoes)
{
    luatest::run(state, "t = {score = 10, list = {1, 2, {x = 'y'}}, name = 'a \"b\"', n = 0.1}");
    const LuaTable plain = state.globals().getTable("t");
    io::ByteArrayOutputStream limited;
    plain.writeFile(limited, SAVE_TEXT_LIMIT);
    EXPECT_EQ(writtenText(plain), std::string(limited.data().begin(), limited.data().end()));

    luatest::run(state, "deep = {} local c = deep for i = 1, 120 do c.a = {} c = c.a end");
    io::ByteArrayOutputStream refused;
    try {
        state.globals().getTable("deep").writeFile(refused, SAVE_TEXT_LIMIT);
        ADD_FAILURE();
    } catch (const LuaException& e) {
        EXPECT_STREQ("its tables nest more than 100 deep", e.what());
    }
    io::ByteArrayOutputStream small;
    EXPECT_THROW(plain.writeFile(small, 20), LuaException);
    EXPECT_LE(small.data().size(), 20u);
    EXPECT_EQ(0, state.top());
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
