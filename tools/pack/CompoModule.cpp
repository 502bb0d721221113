#include "Build.h"
#include "ChunkModule.h"

namespace pack
{

namespace
{

class CompoModule : public ChunkModule
{
public:
    const char* keyword() const override { return "compo"; }
    void write(const Block& block, Build&) override { block.head.error("\"compo\" blocks are not written yet"); }
};

} // namespace

std::unique_ptr<ChunkModule> createCompoModule() { return std::unique_ptr<ChunkModule>(new CompoModule()); }

} // namespace pack
