// Localisation files ("TEXT" chunks with their sub-chunks, or the headerless
// layout): the locale codes, every locale at once, then each listed one.

#include "GameFuzz.h"

#include "game/TextGroupSet.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& root = fuzz::bundleRoot();
    FILE* f = std::fopen((root + "/texts.dat").c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    fuzz::expectThrowable([&] {
        lang::Ptr<game::TextGroupSet> set(new game::TextGroupSet("texts.dat"));
        set->loadLocaleCodes();
        const std::vector<std::string> locales = set->getLocales();
        fuzz::expectThrowable([&] { set->loadTextGroup("ALL"); });
        set->releaseTextGroup("ALL");
        for (size_t i = 0; i < locales.size() && i < 8; ++i)
            fuzz::expectThrowable([&] { set->loadTextGroup(locales[i]); });
    });
    return 0;
}
