/*
 * Drives pf::Launcher against a scripted xdg-open and checks which URLs it passes on and in what
 * form. The fixture puts the script in a temporary folder at the head of PATH, and a test learns
 * of a launch by reading the calls file the script appends to. That file is polled, so no test
 * relies on the handler being done when openURL returns. PATH belongs to the whole process, so it
 * is saved before each test and put back after it.
 */
#include "pf/Launcher.h"

#include "io/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{

// Puts a fake xdg-open first on PATH. Each run appends its argument count and
// then every argument, one per line in brackets, and a closing "end" line to
// the folder's "calls" file, using shell built-ins only.
class LauncherTest : public ::testing::Test
{
protected:
    testing_io::TempFolder folder;
    std::string oldPath;

    void SetUp() override
    {
        ASSERT_FALSE(folder.path().empty());
        // The path is pasted between single quotes in the script, so it must not contain a single
        // quote itself.
        const std::string calls = folder.file("calls");
        folder.write("xdg-open", "#!/bin/sh\n"
                                 "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; "
                                 "printf 'end\\n'; } >> '" + calls + "'\n");
        // A PATH search passes over files without execute permission, so without this a real
        // xdg-open further along could be started.
        ASSERT_EQ(chmod(folder.file("xdg-open").c_str(), 0755), 0);
        const char* path = std::getenv("PATH");
        // A std::string cannot be built from null, so an unset PATH is remembered as empty text.
        oldPath = path ? path : "";
        setenv("PATH", (folder.path() + ":" + oldPath).c_str(), 1);
    }

    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

    // The calls file once it holds `runs` finished runs (or after 20 s).
    std::string waitForRuns(int runs)
    {
        // 400 rounds of 50 ms make up the 20 seconds.
        for (int i = 0; i < 400; ++i) {
            const std::string text = folder.read("calls");
            int ends = 0;
            // Arguments are printed in brackets, so a URL that ends in "end" reads "end]" and is
            // not counted as a finished run.
            for (size_t at = text.find("end\n"); at != std::string::npos; at = text.find("end\n", at + 1))
                ++ends;
            if (ends >= runs)
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return folder.read("calls");
    }
};

TEST_F(LauncherTest, HttpUrlReachesXdgOpenAsOneArgument)
{
    pf::Launcher launcher;
    EXPECT_TRUE(launcher.openURL("https://example.com/a?b=1&c=2"));
    EXPECT_EQ(waitForRuns(1), "1\n[https://example.com/a?b=1&c=2]\nend\n");
}

TEST_F(LauncherTest, ShellCharactersAndSpacesStayInsideTheOneArgument)
{
    // This file appears if a shell runs any of the commands placed after the semicolon, in $(), in
    // backticks or behind the redirection.
    const std::string marker = folder.file("pwned");
    const std::string url = "http://example.com/a b;touch " + marker + " $(touch " + marker + ") `touch " + marker +
                            "` | > " + marker + " & ' \" \\ * ~ #x";
    pf::Launcher launcher;
    EXPECT_TRUE(launcher.openURL(url));
    EXPECT_EQ(waitForRuns(1), "1\n[" + url + "]\nend\n");
    EXPECT_FALSE(folder.exists("pwned"));
}

TEST_F(LauncherTest, OnlyHttpAndHttpsUrlsWithAHostAreOpened)
{
    const char* const refused[] = {
        "file:///etc/passwd",
        "FILE:///etc/passwd",
        "javascript:alert(1)",
        "JavaScript:alert(1)",
        "ftp://example.com/",
        "mailto:someone@example.com",
        "data:text/html,hi",
        "about:blank",
        "/etc/passwd",
        "example.com",
        "--help",
        "-http://example.com",
        "",
        "http:",
        "http://",
        "https:///path",
        "http:example.com",
        "http://example.com/\nfile:///etc/passwd",
        "http://example.com/\r",
        "http://example.com/\x7f",
    };
    pf::Launcher launcher;
    for (const char* url : refused)
        EXPECT_FALSE(launcher.openURL(url)) << url;
    // The zero byte is appended on its own because a string built from a literal would stop there
    // and the "x" behind it would be lost.
    std::string withZero = "http://example.com/";
    withZero += '\0';
    withZero += "x";
    EXPECT_FALSE(launcher.openURL(withZero));

    // A following accepted URL is the only run recorded.
    EXPECT_TRUE(launcher.openURL("HTTP://Example.com:8080/x"));
    // The exact match proves that no refused URL left a run behind, and that an upper-case scheme
    // is accepted and passed on unchanged.
    EXPECT_EQ(waitForRuns(1), "1\n[HTTP://Example.com:8080/x]\nend\n");
}

TEST_F(LauncherTest, MissingHandlerAnswersFalse)
{
    // Nothing creates this folder, so neither the fake handler nor a real one can be found.
    setenv("PATH", folder.file("empty").c_str(), 1);
    pf::Launcher launcher;
    EXPECT_FALSE(launcher.openURL("https://example.com/"));
}

TEST(LauncherOtherTest, UnofferedOperationsAnswerFalse)
{
    pf::Launcher launcher;
    EXPECT_FALSE(launcher.open("x"));
    EXPECT_FALSE(launcher.openProgram("x"));
    EXPECT_FALSE(launcher.canOpenProgram("x"));
    EXPECT_FALSE(launcher.openSMS("1", "t", "", ""));
    EXPECT_FALSE(launcher.openEmail("a@b", "s", "b"));
    EXPECT_FALSE(launcher.canOpenEmail());
    launcher.setDelegate(nullptr);
    EXPECT_TRUE(pf::Launcher::isSupported());
}

} // namespace
