/*
 * Creates the modules; their order is the order in which Packer tries them and lists their
 * keywords.
 */
#include "ChunkModule.h"

namespace pack
{

std::vector<std::unique_ptr<ChunkModule>> createModules()
{
    std::vector<std::unique_ptr<ChunkModule>> modules;
    modules.push_back(createSheetModule());
    modules.push_back(createCompoModule());
    modules.push_back(createFontModule());
    modules.push_back(createTextModule());
    return modules;
}

} // namespace pack
