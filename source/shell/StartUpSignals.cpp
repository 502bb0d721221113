/*
 * Turns SIGTERM, SIGINT and SIGHUP into a stop request while the object lives, then puts the
 * earlier actions back.
 */
#include "shell/StartUpSignals.h"

#include "lang/StopRequest.h"

namespace shell
{

const int StartUpSignals::SIGNALS[COUNT] = {SIGTERM, SIGINT, SIGHUP};

StartUpSignals::StartUpSignals()
{
    for (int i = 0; i < COUNT; ++i) {
        struct sigaction action = {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        action.sa_handler = &onStopSignal;
        // This call only reads the earlier action; a signal already ignored, as SIGHUP is under
        // nohup, stays ignored.
        if (sigaction(SIGNALS[i], nullptr, &m_previous[i]) != 0 || m_previous[i].sa_handler == SIG_IGN)
            continue;
        m_installed[i] = sigaction(SIGNALS[i], &action, nullptr) == 0;
    }
}

StartUpSignals::~StartUpSignals()
{
    for (int i = 0; i < COUNT; ++i)
        if (m_installed[i])
            sigaction(SIGNALS[i], &m_previous[i], nullptr);
}

void StartUpSignals::onStopSignal(int signal) { lang::StopRequest::set(signal); }

} // namespace shell
