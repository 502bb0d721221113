/*
 * Helpers for tests that compare results with command-line tools. A test first asks whether the
 * tool exists, then makes a scratch folder and checks that its path is not empty, writes the
 * input, runs the command and reads back its file or output.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

// A scratch folder for comparisons with the system's command-line tools,
// removed with its files at the end of the test.
class ScratchDir
{
public:
    ScratchDir()
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array. On
        // failure it returns null and the path stays empty.
        char pattern[] = "/tmp/tumble-util-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made ? made : "";
    }
    ~ScratchDir()
    {
        // The overload taking an error code does not report failures by throwing, which matters in
        // a destructor.
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline bool toolAvailable(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline void writeFile(const std::string& path, const std::vector<unsigned char>& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A file that cannot be opened gives an empty vector, just like an empty file.
inline std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command and returns its standard output.
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // A command that cannot be started looks the same as one that prints nothing.
    if (!pipe)
        return out;
    char buf[256];
    size_t n;
    // Appends by count, so zero bytes in the output are kept.
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
        out.append(buf, n);
    pclose(pipe);
    return out;
}
