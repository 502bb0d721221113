/*
 * Reports every key as absent under each type and throws from the getters, which have no value to
 * return. A caller that reads only after the matching check succeeds never reaches a throw.
 */
#include "pf/AppSettings.h"

#include "lang/Exception.h"
#include "lang/Format.h"

namespace pf
{

class AppSettings::AppSettingsImpl : public lang::Object
{
};

AppSettings::AppSettings() : m_impl(new AppSettingsImpl) {}

AppSettings::~AppSettings() {}

bool AppSettings::isBoolean(const std::string&) const { return false; }
bool AppSettings::isNumber(const std::string&) const { return false; }
bool AppSettings::isString(const std::string&) const { return false; }

// Throws because a returned false would look the same as a stored false.
bool AppSettings::getBoolean(const std::string&) const
{
    throw lang::Exception(lang::Format("AppSettings::getBoolean not supported"));
}

std::string AppSettings::getString(const std::string&) const
{
    throw lang::Exception(lang::Format("AppSettings::getString not supported"));
}

float AppSettings::getNumber(const std::string&) const
{
    throw lang::Exception(lang::Format("AppSettings::getNumber not supported"));
}

} // namespace pf
