#pragma once

#include "platform/TextRenderer.h"

#include <mutex>

namespace platform
{

// Text drawing over FreeType, with the installed fonts found through
// fontconfig. A name counts as installed only when an installed font carries
// it: fontconfig's substitutes for other names (its aliases and closest
// matches) are refused. Each font keeps the glyphs it has drawn, so text seen
// before costs no outline rendering.
class FreeTypeTextRenderer : public TextRenderer
{
public:
    // Throws lang::Exception when FreeType or fontconfig cannot start.
    FreeTypeTextRenderer();
    ~FreeTypeTextRenderer() override;

    FreeTypeTextRenderer(const FreeTypeTextRenderer&) = delete;
    FreeTypeTextRenderer& operator=(const FreeTypeTextRenderer&) = delete;

    lang::Ptr<TextFont> findFont(const std::string& name, float size) override;
    // PostScript names (full names for fonts without one), sorted, no repeats.
    std::vector<std::string> fontNames() override;

    class Library;

private:
    std::mutex m_lock;
    lang::Ptr<Library> m_library;
};

} // namespace platform
