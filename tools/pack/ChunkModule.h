#pragma once

#include "Description.h"

#include <memory>
#include <vector>

namespace pack
{

class Build;

// One kind of chunk the tool writes: the keyword that starts its blocks in a
// description, and the writer of one block. A module writes its chunk through
// Build::beginChunk / endChunk, so that the same module can write a headerless
// file, and reports every fault of its block through Line::error.
class ChunkModule
{
public:
    virtual ~ChunkModule() {}
    virtual const char* keyword() const = 0;
    virtual void write(const Block& block, Build& build) = 0;
};

// The modules, one source each.
std::unique_ptr<ChunkModule> createSheetModule();
std::unique_ptr<ChunkModule> createCompoModule();
std::unique_ptr<ChunkModule> createFontModule();
std::unique_ptr<ChunkModule> createTextModule();

// Every module, in the order their keywords are listed in messages.
std::vector<std::unique_ptr<ChunkModule>> createModules();

} // namespace pack
