#pragma once

#include "io/IOException.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

namespace testing_io
{

// A fresh folder under the temporary directory, removed with its content.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = ::testing::TempDir() + "tumble-io-XXXXXX";
        char* made = mkdtemp(&pattern[0]);
        if (made)
            m_path = made;
    }
    ~TempFolder()
    {
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    void write(const std::string& name, const std::string& content) const
    {
        std::ofstream out(file(name), std::ios::binary);
        out << content;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const
    {
        struct stat info;
        return stat(file(name).c_str(), &info) == 0;
    }

private:
    std::string m_path;
};

// Runs open, which opens the named pipe at fifo among other things, on a
// thread of its own: true when it ends by itself. When it is still waiting
// for a writer after a generous while, the pipe's write end is opened to let
// it go (and any later open of it), and the answer is false.
template <class Open> bool endsWithoutAWriter(const std::string& fifo, Open open)
{
    auto done = std::async(std::launch::async, open);
    if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
        return true;
    // A waiting open goes on once a writer has come, even one that has gone
    // again; reads then find the pipe ended. Again for every later open.
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    return false;
}

// The message of the io::IOException that f throws, or "<no exception>".
inline std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const io::IOException& e) {
        return e.what();
    }
    return "<no exception>";
}

} // namespace testing_io
