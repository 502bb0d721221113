#pragma once

#include <signal.h>

namespace shell
{

// While the start-up runs, SIGTERM, SIGINT and SIGHUP ask it to stop
// (lang::StopRequest): the reading of a save or a table stops with
// lang::StoppedException, which ends the start-up, and a start-up that
// finished all the same ends the run at once. Otherwise a signal would wait,
// as the quit event it becomes later, for the event loop after the start-up:
// behind a save that reads for hours. A signal that is ignored (nohup) stays
// ignored; the handlers that were there before (the window system's) come
// back when this goes, and the request is left for the caller to read. Main
// thread, one at a time.
class StartUpSignals
{
public:
    StartUpSignals();
    ~StartUpSignals();

    StartUpSignals(const StartUpSignals&) = delete;
    StartUpSignals& operator=(const StartUpSignals&) = delete;

private:
    static void onStopSignal(int signal);

    static const int COUNT = 3;
    static const int SIGNALS[COUNT];
    struct sigaction m_previous[COUNT];
    bool m_installed[COUNT] = {};
};

} // namespace shell
