/*
 * Checks when creating an exception writes to the log and what the exception keeps. Building one
 * from a message formats the text at once and leaves one record, while default construction,
 * copying and assignment leave none. Each case opens a LogCapture before it creates anything, so
 * the record count covers just that case.
 */
#include "lang/Exception.h"
#include "lang/FormatException.h"
#include "lang/ThreadInterruptedException.h"
#include "lang/Throwable.h"

#include "lang/LogCapture.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{

using testing_lang::LogCapture;

// The record names Throwable as its origin, not the code that built the exception. Placeholders
// count from zero, so {0} becomes a.txt and {1} becomes 2.
TEST(Throwable, CreationFromMessageLogsOnce)
{
    LogCapture capture;
    lang::Exception e(lang::Format("Failed to open {0} with errno {1}", "a.txt", 2));
    EXPECT_STREQ(e.what(), "Failed to open a.txt with errno 2");
    ASSERT_EQ(capture.records.size(), 1u);
    const LogCapture::Record& r = capture.records[0];
    EXPECT_EQ(r.message, "Created Throwable( \"Failed to open a.txt with errno 2\" )");
    EXPECT_EQ(r.tag, "Throwable");
    EXPECT_EQ(r.file, "source/lang/Throwable");
    EXPECT_EQ(r.function, "Throwable");
    EXPECT_EQ(r.line, 25);
    EXPECT_EQ(r.priority, lang::log::WARNING);
}

// The message text goes in as an argument, so printf directives in it are inert.
TEST(Throwable, MessageTextIsNotAPrintfFormat)
{
    LogCapture capture;
    // Only {0} is replaced. Read by printf, %s and %n would ask for arguments that were never
    // passed.
    lang::Exception e(lang::Format("100% %s %n {0}", "done"));
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_EQ(capture.records[0].message, "Created Throwable( \"100% %s %n done\" )");
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcatch-value"
// The single record comes from the throw statement. The caught value, copy and assigned are
// further copies and must add none.
TEST(Throwable, ThrowCopyAndCatchLogNothingMore)
{
    LogCapture capture;
    try {
        throw lang::Exception(lang::Format("boom {0}", 1));
    } catch (lang::Exception e) { // by value on purpose: the copy must stay silent
        lang::Exception copy(e);
        lang::Exception assigned;
        assigned = copy;
        EXPECT_STREQ(assigned.what(), "boom 1");
        // The copies keep the arguments as well as the finished text, so argument 0 can still be
        // read as a number.
        EXPECT_EQ(assigned.getMessage().getArgument(0).doubleValue(), 1.0);
    }
    EXPECT_EQ(capture.records.size(), 1u);
}
#pragma GCC diagnostic pop

// Without a message what() gives an empty string, not null.
TEST(Throwable, DefaultConstructionLogsNothing)
{
    LogCapture capture;
    lang::Exception e;
    lang::FormatException f;
    EXPECT_STREQ(e.what(), "");
    EXPECT_EQ(e.getMessage().pattern(), "");
    EXPECT_TRUE(capture.records.empty());
}

// The pattern asks for argument 0 but none is passed. Counting from zero, the brace is at 4 and
// the index at 5, the position reported. The one record belongs to the FormatException, because
// the outer exception is never completed.
TEST(Throwable, MalformedMessageThrowsFromTheConstructor)
{
    LogCapture capture;
    try {
        lang::Exception e(lang::Format("bad {0}"));
        ADD_FAILURE() << "constructed with a malformed pattern";
    } catch (const lang::FormatException& e) {
        EXPECT_STREQ(e.what(), "Failed to format \"bad {0}\", invalid argument index at 5");
    }
    ASSERT_EQ(capture.records.size(), 1u);
}

// Each kind is caught as std::exception and must still be a lang::Exception underneath. Three
// throws give three records, so a subclass doesn't log a second time for its base.
TEST(Throwable, SubclassesAreCaughtAsTheirBases)
{
    LogCapture capture;
    auto throws = [](int kind) {
        switch (kind) {
        case 0:
            throw lang::FormatException(lang::Format("f"));
        case 1:
            throw lang::ThreadInterruptedException(lang::Format("t"));
        default:
            throw lang::Exception(lang::Format("e"));
        }
    };
    for (int kind = 0; kind < 3; ++kind) {
        try {
            throws(kind);
        } catch (const std::exception& e) {
            EXPECT_NE(dynamic_cast<const lang::Exception*>(&e), nullptr);
            EXPECT_NE(std::string(e.what()), "");
        }
    }
    EXPECT_EQ(capture.records.size(), 3u);
    static_assert(sizeof(lang::FormatException) == sizeof(lang::Throwable), "exceptions add no fields");
    static_assert(sizeof(lang::ThreadInterruptedException) == sizeof(lang::Throwable), "exceptions add no fields");
}

// A literal and a std::string both serve as a message without arguments, and each creation logs
// once.
TEST(Throwable, PlainTextIsAPatternWithoutArguments)
{
    LogCapture capture;
    lang::Exception literal("Creating thread failed");
    lang::Exception text(std::string("AppSettings::getBoolean not supported"));
    EXPECT_STREQ(literal.what(), "Creating thread failed");
    EXPECT_EQ(text.getMessage().arguments(), 0);
    EXPECT_EQ(capture.records.size(), 2u);
}

// Called without an instance; it must not leave a record either.
TEST(Throwable, ShowExceptionDialogDoesNothing)
{
    LogCapture capture;
    lang::Throwable::showExceptionDialog();
    EXPECT_TRUE(capture.records.empty());
}

} // namespace
