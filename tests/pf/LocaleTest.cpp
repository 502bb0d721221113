/*
 * Checks the language list that pf::Locale builds from the environment. Each row of a table clears
 * the locale variables, sets its own and compares the answer of a fresh Locale, order included.
 * The fixture saves the process's real values first and puts them back afterwards.
 */
#include "pf/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{

// Every variable a case sets must be listed here, or its value leaks into the next case and past
// the end of the test.
const char* const VARIABLES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the locale variables for one test and restores them after.
class LocaleTest : public ::testing::Test
{
protected:
    std::map<std::string, std::string> saved;

    void SetUp() override
    {
        for (const char* name : VARIABLES)
            if (const char* value = std::getenv(name))
                saved[name] = value;
    }
    // restore only sets variables, so those that were unset before the test must be cleared first.
    void TearDown() override { apply({}); restore(); }

    void restore()
    {
        for (const auto& entry : saved)
            setenv(entry.first.c_str(), entry.second.c_str(), 1);
    }

    // Unsets every variable, then sets the given ones.
    static void apply(const std::map<std::string, std::string>& values)
    {
        for (const char* name : VARIABLES)
            unsetenv(name);
        for (const auto& entry : values)
            setenv(entry.first.c_str(), entry.second.c_str(), 1);
    }
};

TEST_F(LocaleTest, LanguagesFromTheUsersLocaleSettings)
{
    using Env = std::map<std::string, std::string>;
    using List = std::vector<std::string>;
    struct Case
    {
        Env env;
        List expected;
    };
    // LC_ALL beats LC_MESSAGES, which beats LANG. LANGUAGE entries come first, without blanks or
    // repeats, so "::de::" with en_US gives de, en_US. Under POSIX, LANGUAGE is ignored.
    const Case cases[] = {
        {{}, {"en_EN"}},
        {{{"LANG", "C"}}, {"en_EN"}},
        {{{"LANG", "POSIX"}, {"LANGUAGE", "de_DE"}}, {"en_EN"}},
        {{{"LANG", "C.UTF-8"}}, {"en_EN"}},
        {{{"LANG", "de_DE.UTF-8"}}, {"de_DE"}},
        {{{"LANG", "fr_FR@euro"}}, {"fr_FR"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, {"fr_FR"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "it_IT"}}, {"it_IT"}},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "pt_BR:pt:en_US"}}, {"pt_BR", "pt", "en_US"}},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "::de::"}}, {"de", "en_US"}},
        {{{"LANG", "en_US"}, {"LANGUAGE", "en_US:en_US"}}, {"en_US"}},
        {{{"LANG", "x;rm -rf"}}, {"en_EN"}},
    };
    for (const Case& c : cases) {
        apply(c.env);
        pf::Locale locale;
        std::string trace;
        for (const auto& e : c.env)
            trace += e.first + "=" + e.second + " ";
        EXPECT_EQ(locale.getPreferedLanguages(), c.expected) << trace;
    }
    EXPECT_TRUE(pf::Locale::isSupported());
}

} // namespace
