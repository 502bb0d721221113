#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace shell
{

// How the run ends: whether it is ending, with which exit code, and the
// fatal error the user is to be shown. Any thread.
class RunOutcome
{
public:
    // The run ends with exitCode, unless it is already ending or failed.
    void end(int exitCode);
    // A fatal error: the run ends with exit code 1. The first failure is the
    // one shown; a null message (an exception that is not lang::Exception)
    // ends the run without an alert.
    void fail(const std::string& title, const std::string* message);

    bool ending() const { return m_ending; }
    int exitCode() const;

    // The first failure's alert, once: true and its title and text the first
    // time one is due, false after that or when none is.
    bool takeAlert(std::string& title, std::string& text);

private:
    mutable std::mutex m_lock;
    std::atomic<bool> m_ending{false};
    int m_exitCode = 0;
    bool m_failed = false;
    bool m_alertDue = false;
    std::string m_title;
    std::string m_text;
};

} // namespace shell
