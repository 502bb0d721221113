#pragma once

#include <string>
#include <vector>

namespace platform
{

// Starting other programs.
class Process
{
public:
    // The running program's own file (from /proc/self/exe); empty when the
    // system does not say.
    static std::string executablePath();

    // Milliseconds since this process started (from /proc/self/stat, to the
    // system's clock tick); negative when the system does not say.
    static double millisecondsSinceStart();

    // CPU time in seconds used so far by the whole process (every thread),
    // and by the calling thread; 0 when the system does not say.
    static double processCpuSeconds();
    static double threadCpuSeconds();

    // From now on a write to a pipe or socket whose reader has gone (the
    // output piped into a program that ended, a closed session's terminal)
    // fails with EPIPE instead of ending the process with SIGPIPE. Programs
    // started later get the default back.
    static void ignoreBrokenPipes();

    // Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed
    // (a launcher that started the program with `>&-`): otherwise the next
    // file or connection opened takes it, and what is written to standard
    // output or error goes into that (the display connection's stream). First
    // thing in main, before anything opens a file.
    static void openClosedStandardStreams();

    // From now on a write past the file-size limit (`ulimit -f`) fails with
    // EFBIG, as one on a full disk fails with ENOSPC, instead of ending the
    // process with SIGXFSZ. Programs started later get the default back.
    static void ignoreFileSizeLimit();

    // Starts program (looked up on PATH when it has no "/") with the given
    // arguments, each passed as one argument exactly as it stands: no shell
    // sees them. Does not wait for the program: a background thread reaps it.
    // True when the program was started; false when it cannot be found or
    // executed.
    static bool spawnDetached(const std::string& program, const std::vector<std::string>& arguments);
};

} // namespace platform
