/*
 * Settles how the run ends, under one lock: an ordinary end sets the exit code only if nothing
 * ended the run before, while a failure sets it at any time.
 */
#include "shell/RunOutcome.h"

namespace shell
{

void RunOutcome::end(int exitCode)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_ending)
        m_exitCode = exitCode;
    m_ending = true;
}

void RunOutcome::fail(const std::string& title, const std::string* message)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_failed) {
        m_failed = true;
        m_alertDue = message != nullptr;
        m_title = title;
        m_text = message ? *message : std::string();
    }
    // Outside the test above, so end(0) followed by fail still gives 1.
    m_exitCode = 1;
    m_ending = true;
}

int RunOutcome::exitCode() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_exitCode;
}

bool RunOutcome::takeAlert(std::string& title, std::string& text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_alertDue)
        return false;
    m_alertDue = false;
    title = m_title;
    text = m_text;
    return true;
}

} // namespace shell
