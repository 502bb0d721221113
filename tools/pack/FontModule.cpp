#include "Build.h"
#include "ChunkModule.h"

namespace pack
{

namespace
{

class FontModule : public ChunkModule
{
public:
    const char* keyword() const override { return "font"; }
    void write(const Block& block, Build&) override { block.head.error("\"font\" blocks are not written yet"); }
};

} // namespace

std::unique_ptr<ChunkModule> createFontModule() { return std::unique_ptr<ChunkModule>(new FontModule()); }

} // namespace pack
