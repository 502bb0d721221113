#include "Build.h"
#include "ChunkModule.h"

namespace pack
{

namespace
{

class SheetModule : public ChunkModule
{
public:
    const char* keyword() const override { return "sheet"; }
    void write(const Block& block, Build&) override { block.head.error("\"sheet\" blocks are not written yet"); }
};

} // namespace

std::unique_ptr<ChunkModule> createSheetModule() { return std::unique_ptr<ChunkModule>(new SheetModule()); }

} // namespace pack
