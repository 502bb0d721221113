#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace pf
{

// The user's languages.
class Locale : public lang::Object
{
public:
    class LocaleImpl;

    Locale();
    ~Locale() override;

    // Most preferred first, as "de_DE" or "de", from the user's locale
    // settings (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); the one entry "en_EN"
    // when they name none.
    std::vector<std::string> getPreferedLanguages();

    static bool isSupported() { return true; }

private:
    lang::Ptr<LocaleImpl> m_impl;
};

} // namespace pf
