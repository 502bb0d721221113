#pragma once

#include "ChunkModule.h"

#include <memory>
#include <string>
#include <vector>

namespace pack
{

// Builds one resource file from one description: each block goes to the
// module its keyword names, in the order of the description.
class Packer
{
public:
    Packer();
    ~Packer();

    // The file's bytes; images the blocks make are written into outputFolder.
    std::vector<unsigned char> build(const std::vector<Block>& blocks, const std::string& descriptionFolder,
        const std::string& outputFolder, bool headerless);
    // Reads the description, builds and writes the output file (through a
    // temporary file and a rename).
    void packFile(const std::string& descriptionPath, const std::string& outputPath, bool headerless);

    // The block keywords of all modules.
    std::vector<std::string> keywords() const;

private:
    std::vector<std::unique_ptr<ChunkModule>> m_modules;
};

} // namespace pack
