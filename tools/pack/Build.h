#pragma once

#include "ContainerWriter.h"
#include "Description.h"

#include <string>

namespace pack
{

// What a module writes into while one description is built: the file's
// writer, the folder that relative input paths start from, and the folder of
// the output file, where images the file refers to must lie.
class Build
{
public:
    // headerless: write the file without the magic and the chunk framing, for
    // the older layouts (then the description may hold one block only).
    Build(const std::string& descriptionFolder, const std::string& outputFolder, bool headerless);

    ContainerWriter& writer() { return m_writer; }
    bool headerless() const { return m_headerless; }

    // Opens the chunk and writes its version; nothing of it when headerless.
    void beginChunk(const char (&tag)[5], int version);
    void endChunk();
    // For chunks that exist only in the container.
    void requireContainer(const Line& line) const;

    // path relative to the description's folder (an absolute one as it is);
    // a file that does not exist is an error on the line.
    std::string inputPath(const Line& line, const std::string& path) const;
    // Where a file the container names must be written: the output folder
    // joined with name.
    std::string outputPath(const std::string& name) const;
    // Copies an input file into the output folder under its own file name
    // (unless it is there already) and returns that name.
    std::string placeBesideOutput(const Line& line, const std::string& inputFile) const;

    const std::string& descriptionFolder() const { return m_descriptionFolder; }
    const std::string& outputFolder() const { return m_outputFolder; }

private:
    ContainerWriter m_writer;
    std::string m_descriptionFolder;
    std::string m_outputFolder;
    bool m_headerless;
};

} // namespace pack
