// Content tool: builds the engine's structured resource files (sprite sheets,
// composite sprite sets, bitmap fonts, localised texts) from a plain description. The format is
// documented in README.md beside this file.

#include "Packer.h"

#include "lang/Exception.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

const char* const USAGE =
    "usage: tumble-pack [--headerless] DESCRIPTION OUTPUT\n"
    "  Builds the ZQ4T file OUTPUT from DESCRIPTION; images it makes or refers to\n"
    "  are written beside OUTPUT. --headerless writes the older layout without\n"
    "  the container (one sheet, font or text block only).\n";

} // namespace

int main(int argc, char** argv)
{
    bool headerless = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--headerless") == 0) {
        headerless = true;
        first = 2;
    }
    if (argc - first != 2) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    try {
        pack::Packer().packFile(argv[first], argv[first + 1], headerless);
    } catch (const lang::Exception& e) {
        std::fprintf(stderr, "tumble-pack: %s\n", e.getMessage().format().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tumble-pack: %s\n", e.what());
        return 1;
    }
    return 0;
}
