/*
 * Turns one description into one resource file. The modules' keywords first split the text into
 * blocks; then build() hands each block to the module with the same keyword, all sharing one
 * Build, and returns the finished bytes, which packFile() writes out.
 */
#include "Packer.h"

#include "Build.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace pack
{

Packer::Packer() : m_modules(createModules()) {}

Packer::~Packer() {}

std::vector<std::string> Packer::keywords() const
{
    std::vector<std::string> words;
    for (const auto& m : m_modules)
        words.push_back(m->keyword());
    return words;
}

std::vector<unsigned char> Packer::build(const std::vector<Block>& blocks, const std::string& descriptionFolder,
    const std::string& outputFolder, bool headerless)
{
    if (headerless && blocks.size() != 1) {
        if (blocks.size() > 1)
            blocks[1].head.error("a headerless file holds one block only");
        throw DescriptionError("a headerless file needs one block");
    }
    Build build(descriptionFolder, outputFolder, headerless);
    for (const Block& block : blocks) {
        for (const auto& m : m_modules) {
            // Blocks parsed with keywords() always find a module here.
            if (block.head.words[0] == m->keyword()) {
                m->write(block, build);
                break;
            }
        }
    }
    return build.writer().finish();
}

void Packer::packFile(const std::string& descriptionPath, const std::string& outputPath, bool headerless)
{
    const std::vector<Block> blocks = readDescription(descriptionPath, keywords());
    std::string descriptionFolder = fs::path(descriptionPath).parent_path().string();
    // A bare file name has no parent path; "." stands for the current folder.
    if (descriptionFolder.empty())
        descriptionFolder = ".";
    std::string outputFolder = fs::path(outputPath).parent_path().string();
    if (outputFolder.empty())
        outputFolder = ".";
    std::error_code ignored;
    // Done before build(), since modules write images into this folder. A failure is not reported
    // here but shows up when a file cannot be written there.
    fs::create_directories(outputFolder, ignored);
    ContainerWriter::writeFile(outputPath, build(blocks, descriptionFolder, outputFolder, headerless));
}

} // namespace pack
