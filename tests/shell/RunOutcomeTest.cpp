/*
 * Runs a table of end and fail sequences, each on a fresh outcome, and compares the ending flag,
 * the exit code and the alert taken afterwards. The loop does all the checking, so another order
 * of calls needs only another row.
 */
#include "shell/RunOutcome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// The outcome is given the address of its message, so the texts are named objects that outlive
// each outcome.
const std::string MESSAGE_A = "first";
const std::string MESSAGE_B = "second";

} // namespace

// The first end or failure decides; a failure always ends with 1; the first
// failure's alert is given once, and none for a failure without a message.
TEST(RunOutcome, TheFirstEndOrFailureDecidesAndItsAlertIsGivenOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(shell::RunOutcome&)> steps;
        bool ending;
        int exitCode;
        const char* alertTitle;  // null: none
        // Read only when alertTitle is set, so a row without an alert leaves both null.
        const char* alertText;
    };
    const Case cases[] = {
        {"nothing", [](shell::RunOutcome&) {}, false, 0, nullptr, nullptr},
        {"end", [](shell::RunOutcome& o) { o.end(7); }, true, 7, nullptr, nullptr},
        {"the first end", [](shell::RunOutcome& o) { o.end(7); o.end(3); }, true, 7, nullptr, nullptr},
        {"failure after an end", [](shell::RunOutcome& o) { o.end(0); o.fail("Error!", &MESSAGE_A); }, true, 1,
         "Error!", "first"},
        {"end after a failure", [](shell::RunOutcome& o) { o.fail("Error!", &MESSAGE_A); o.end(0); }, true, 1,
         "Error!", "first"},
        {"the first failure",
         [](shell::RunOutcome& o) {
             o.fail("Error while initializing", &MESSAGE_A);
             o.fail("Error!", &MESSAGE_B);
         },
         true, 1, "Error while initializing", "first"},
        {"failure without a message", [](shell::RunOutcome& o) { o.fail("Error!", nullptr); }, true, 1, nullptr,
         nullptr},
        {"a message after one without",
         [](shell::RunOutcome& o) {
             // The silent failure still counts as the first: "second" is dropped, the code is 1
             // and takeAlert gives false.
             o.fail("Error!", nullptr);
             o.fail("Error!", &MESSAGE_B);
         },
         true, 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Names the row when a check fails, as the rows share these lines.
        SCOPED_TRACE(c.name);
        shell::RunOutcome outcome;
        c.steps(outcome);
        EXPECT_EQ(c.ending, outcome.ending());
        EXPECT_EQ(c.exitCode, outcome.exitCode());
        std::string title, text;
        EXPECT_EQ(c.alertTitle != nullptr, outcome.takeAlert(title, text));
        if (c.alertTitle) {
            EXPECT_EQ(c.alertTitle, title);
            EXPECT_EQ(c.alertText, text);
        }
        // The first take used the alert up, so this one finds none in any row.
        EXPECT_FALSE(outcome.takeAlert(title, text));
    }
}
