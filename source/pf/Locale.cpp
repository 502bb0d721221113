/*
 * Asks platform::SystemInfo for the user's languages on each call and adds a fallback, so callers
 * can read the first entry unchecked.
 */
#include "pf/Locale.h"

#include "platform/SystemInfo.h"

namespace pf
{

class Locale::LocaleImpl : public lang::Object
{
};

Locale::Locale() : m_impl(new LocaleImpl) {}

Locale::~Locale() {}

std::vector<std::string> Locale::getPreferedLanguages()
{
    std::vector<std::string> languages = platform::SystemInfo::preferredLanguages();
    if (languages.empty())
        languages.push_back("en_EN");
    return languages;
}

} // namespace pf
