/*
 * Wraps the container writer and the two folders that modules work with while a description is
 * built. Chunk calls pass through to the writer, or do nothing in headerless mode, so a module can
 * use the same code for both layouts. Path helpers report problems on the description line
 * concerned.
 */
#include "Build.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace pack
{

Build::Build(const std::string& descriptionFolder, const std::string& outputFolder, bool headerless)
    : m_writer(!headerless), m_descriptionFolder(descriptionFolder), m_outputFolder(outputFolder),
      m_headerless(headerless)
{
}

void Build::beginChunk(const char (&tag)[5], int version)
{
    if (m_headerless)
        return;
    m_writer.beginChunk(tag);
    m_writer.i16(version);
}

void Build::endChunk()
{
    if (!m_headerless)
        m_writer.endChunk();
}

void Build::requireContainer(const Line& line) const
{
    if (m_headerless)
        line.error("\"" + line.words[0] + "\" exists only in a ZQ4T container, not in a headerless file");
}

std::string Build::inputPath(const Line& line, const std::string& path) const
{
    const fs::path p = fs::path(path).is_absolute() ? fs::path(path) : fs::path(m_descriptionFolder) / path;
    std::error_code error;
    if (!fs::is_regular_file(p, error))
        line.error("cannot find " + p.string());
    return p.string();
}

std::string Build::outputPath(const std::string& name) const { return (fs::path(m_outputFolder) / name).string(); }

std::string Build::placeBesideOutput(const Line& line, const std::string& inputFile) const
{
    const std::string name = fs::path(inputFile).filename().string();
    const fs::path target = outputPath(name);
    std::error_code error;
    // Copying a file onto itself would be an error, so one already in place is left alone.
    if (fs::exists(target, error) && fs::equivalent(inputFile, target, error))
        return name;
    // A failure here is not checked, because the copy below then fails and reports it.
    fs::create_directories(m_outputFolder, error);
    if (!fs::copy_file(inputFile, target, fs::copy_options::overwrite_existing, error))
        line.error("cannot copy " + inputFile + " to " + target.string() + ": " + error.message());
    return name;
}

} // namespace pack
