#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lua
{

class LuaState;

// What reading untrusted Lua-text may spend, shared by every read made with
// it: the instructions its runs execute, the processor time of the reading
// thread from the start of the first parse, and the memory it needs above
// what the state held then. Reading a save (its text, then the text it
// writes back) is one budget. Used on one thread; the first read starts it.
// The size of the texts read sets the time: maxSeconds for each
// BYTES_PER_SECOND of them, and never less than maxSeconds.
class LuaReadBudget
{
public:
    // The defaults leave ample room for any real level or save, which reads
    // in milliseconds.
    static const long long INSTRUCTION_LIMIT = 50000000;
    static const size_t MEMORY_LIMIT = size_t(128) << 20;
    static constexpr double SECONDS_LIMIT = 1.0;
    // Ordinary text parses, runs and reads back at several MiB a second even
    // under the sanitizers: every text within the saves' size limit reads
    // in its time, while text that the parser is made to read slowly (names
    // that the interpreter hashes alike) is refused.
    static const size_t BYTES_PER_SECOND = size_t(512) << 10;

    explicit LuaReadBudget(long long maxInstructions = INSTRUCTION_LIMIT, size_t maxMemory = MEMORY_LIMIT,
                           double maxSeconds = SECONDS_LIMIT);

    LuaReadBudget(const LuaReadBudget&) = delete;
    LuaReadBudget& operator=(const LuaReadBudget&) = delete;

    // Whether a read refused text for what it would spend past this budget
    // (instructions, time or memory). A stop request is not a refusal.
    bool refused() const { return m_refusal != NONE && m_refusal != STOP; }
    // Whether reading may go on, looked at between two pieces of a parse:
    // false, for good, once a stop is requested or the time is spent.
    bool check();

private:
    friend class LuaState;

    enum Refusal
    {
        NONE,
        INSTRUCTIONS,
        TIME,
        MEMORY,
        STOP
    };

    long long m_maxInstructions;
    size_t m_maxMemory;
    double m_baseSeconds;
    // The time of the texts read so far.
    double m_seconds;
    size_t m_textBytes = 0;
    long long m_instructionsLeft;
    // The state's memory cap while the budget reads: what it held at the
    // start and maxMemory more.
    size_t m_memoryCap = 0;
    // Processor time of the reading thread, in nanoseconds: where the budget
    // began and where reading is refused.
    int64_t m_cpuStart = 0;
    int64_t m_cpuLimit = 0;
    // Coarse monotonic time of the next reading of the processor clock.
    int64_t m_nextClockReading = 0;
    bool m_started = false;
    bool m_warned = false;
    Refusal m_refusal = NONE;
    // The text being read, for the warning that it is slow.
    const std::string* m_name = nullptr;

    // Starts the clock and the memory cap at the first read; every read adds
    // the time of its text of textBytes.
    void start(size_t memoryUsed, size_t textBytes);
    // Spends instructions of a run; false once reading is to end.
    bool step(int instructions);
    void readClock();
};

} // namespace lua
