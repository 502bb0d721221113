#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf
{

// Platform-stored application settings; this platform stores none. Ask the
// matching is... operation before a getter: the getters cannot answer here and
// throw lang::Exception ("AppSettings::getBoolean not supported" and so on).
class AppSettings : public lang::Object
{
public:
    class AppSettingsImpl;

    AppSettings();
    ~AppSettings() override;

    bool isBoolean(const std::string& key) const;
    bool isNumber(const std::string& key) const;
    bool isString(const std::string& key) const;

    bool getBoolean(const std::string& key) const;
    std::string getString(const std::string& key) const;
    float getNumber(const std::string& key) const;

    static bool isSupported() { return false; }

private:
    lang::Ptr<AppSettingsImpl> m_impl;
};

} // namespace pf
