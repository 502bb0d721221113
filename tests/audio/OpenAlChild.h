#pragma once

#include "audio/AudioClip.h"
#include "audio/AudioClipCursor.h"
#include "audio/AudioConfiguration.h"
#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

// OpenAL reads its configuration once per process, at the first call. Tests
// that need a back end therefore run again in a fresh child process of this
// test binary, filtered to the same test, with the back end chosen through the
// environment; the parent only waits (with a deadline) and reports.
namespace altest
{

const char* const CHILD_VARIABLE = "TUMBLE_OPENAL_CHILD";
const char* const CASE_VARIABLE = "TUMBLE_OPENAL_CASE";

inline bool inChild() { return std::getenv(CHILD_VARIABLE) != nullptr; }

inline int childCase()
{
    const char* c = std::getenv(CASE_VARIABLE);
    return c ? std::atoi(c) : 0;
}

// A scratch folder removed with its files when the object goes.
class TempDir
{
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tumble-openal-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()))
            m_path = buffer.data();
    }
    ~TempDir()
    {
        if (m_path.empty())
            return;
        if (DIR* dir = opendir(m_path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    std::remove((m_path + "/" + name).c_str());
            }
            closedir(dir);
        }
        rmdir(m_path.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the current test again in a child with the given extra environment
// ("NAME=value"). Variables that could steer OpenAL or the test run from the
// outside are dropped; configuration search starts in the scratch folder.
// Fails the test when the child fails, crashes or outlives the deadline.
inline void runInChild(const std::vector<std::string>& extraEnvironment, int caseIndex = 0, int deadlineSeconds = 120)
{
    TempDir scratch;
    ASSERT_FALSE(scratch.path().empty());
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();

    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.compare(0, 7, "ALSOFT_") == 0 || entry.compare(0, 6, "GTEST_") == 0 ||
            entry.compare(0, 5, "HOME=") == 0 || entry.compare(0, 16, "XDG_CONFIG_HOME=") == 0 ||
            entry.compare(0, 16, "XDG_CONFIG_DIRS=") == 0)
            continue;
        environment.push_back(entry);
    }
    environment.push_back(std::string(CHILD_VARIABLE) + "=1");
    environment.push_back(std::string(CASE_VARIABLE) + "=" + std::to_string(caseIndex));
    environment.push_back("HOME=" + scratch.path());
    environment.push_back("XDG_CONFIG_HOME=" + scratch.path());
    environment.push_back("XDG_CONFIG_DIRS=" + scratch.path());
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    std::string self = "/proc/self/exe";
    std::string filterArgument = filter;
    std::vector<char*> argv = {&self[0], &filterArgument[0], nullptr};

    const std::string log = scratch.file("child.log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(0, spawned) << "cannot run the child process";

    int status = 0;
    bool finished = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            finished = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!finished) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    const std::string output = readFile(log);
    ASSERT_TRUE(finished) << "the child hung; its output:\n" << output;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child failed (status " << status << "); its output:\n"
        << output;
    // A filter that matched nothing would pass without running anything.
    ASSERT_NE(std::string::npos, output.find("[  PASSED  ] 1 test")) << output;
}

// Runs body in a child under the given back-end environment, or, in the
// child, runs body itself.
inline void inChildProcess(const std::vector<std::string>& environment, const std::function<void()>& body,
                           int caseIndex = 0)
{
    if (inChild())
        body();
    else
        runInChild(environment, caseIndex);
}

// A generated clip that records how the mixer reads it: how many bytes, the
// furthest position, and whether a read ever went back (a restart from 0
// instead of a resume).
class ProbeClip : public audio::AudioClip
{
public:
    ProbeClip(const audio::AudioConfiguration& format, int bytes)
        : audio::AudioClip(nullptr), m_format(format), m_bytes(bytes), m_read(0), m_position(0), m_wentBack(false)
    {
    }

    int getData(void* buffer, int bytes, audio::AudioClipCursor* cursor) override
    {
        const int position = cursor->bytePosition();
        if (position < m_position.load())
            m_wentBack.store(true);
        const int n = std::max(0, std::min(bytes, m_bytes - position));
        uint8_t* out = static_cast<uint8_t*>(buffer);
        for (int i = 0; i < n; ++i)
            out[i] = byteAt(position + i);
        cursor->advance(n);
        m_read.fetch_add(n);
        m_position.store(position + n);
        return n;
    }

    // Little-endian 16-bit samples or unsigned bytes of a deterministic
    // noise, far from full scale; the first frame is a loud marker.
    uint8_t byteAt(int offset) const
    {
        if (m_format.bitsPerSample == 8) {
            const int frame = m_format.channels;
            if (offset < frame)
                return 228;
            return uint8_t(128 + int(noise(uint32_t(offset)) % 161) - 80);
        }
        const int sample = offset / 2;
        const int frame = m_format.channels;
        const int16_t value = sample < frame ? int16_t(sample % 2 ? -12000 : 12000)
                                             : int16_t(int(noise(uint32_t(sample)) % 24001) - 12000);
        return uint8_t(offset % 2 ? uint16_t(value) >> 8 : uint16_t(value) & 0xff);
    }

    int audioFormat() const override { return 1; }
    int channels() const override { return m_format.channels; }
    int sampleRate() const override { return m_format.samplesPerSecond; }
    int byteRate() const override { return blockAlign() * m_format.samplesPerSecond; }
    int blockAlign() const override { return m_format.channels * m_format.bitsPerSample / 8; }
    int bitsPerSample() const override { return m_format.bitsPerSample; }
    int dataSize() const override { return m_bytes; }

    int bytesRead() const { return m_read.load(); }
    int position() const { return m_position.load(); }
    bool wentBack() const { return m_wentBack.load(); }

private:
    static uint32_t noise(uint32_t i)
    {
        uint32_t x = i * 2654435761u + 0x9e3779b9u;
        x ^= x >> 15;
        x *= 0x85ebca6bu;
        x ^= x >> 13;
        return x;
    }

    audio::AudioConfiguration m_format;
    int m_bytes;
    std::atomic<int> m_read;
    std::atomic<int> m_position;
    std::atomic<bool> m_wentBack;
};

inline int bytesPerSecond(const audio::AudioConfiguration& f)
{
    return f.channels * (f.bitsPerSample / 8) * f.samplesPerSecond;
}

// Polls cond every few milliseconds until it holds or the time is up.
inline bool waitFor(const std::function<bool()>& cond, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The threads of this process with the given name; their CPU time (user and
// system) in seconds, summed.
struct ThreadCpu
{
    int count = 0;
    double seconds = 0.0;
};

inline ThreadCpu threadCpu(const std::string& name)
{
    ThreadCpu result;
    const double tick = double(sysconf(_SC_CLK_TCK));
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return result;
    while (dirent* entry = readdir(dir)) {
        const std::string tid = entry->d_name;
        if (tid == "." || tid == "..")
            continue;
        std::string comm = readFile("/proc/self/task/" + tid + "/comm");
        while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r'))
            comm.pop_back();
        if (comm != name)
            continue;
        const std::string stat = readFile("/proc/self/task/" + tid + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        std::vector<std::string> values;
        std::string value;
        while (fields >> value)
            values.push_back(value);
        if (values.size() < 13)
            continue;
        // After the name: state is field 3, utime 14 and stime 15.
        result.count += 1;
        result.seconds += (std::stod(values[11]) + std::stod(values[12])) / tick;
    }
    closedir(dir);
    return result;
}

} // namespace altest
