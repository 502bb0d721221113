/*
 * Passes the text queries on to platform::SystemInfo and puts "Unknown" in place of an empty
 * answer, so callers need no check for empty text. No answer is kept here; each call asks again.
 */
#include "pf/DeviceInfo.h"

#include "platform/SystemInfo.h"

namespace pf
{

namespace
{

std::string orUnknown(const std::string& value)
{
    return value.empty() ? "Unknown" : value;
}

} // namespace

class DeviceInfo::DeviceInfoImpl : public lang::Object
{
};

DeviceInfo::DeviceInfo() : m_impl(new DeviceInfoImpl) {}

DeviceInfo::~DeviceInfo() {}

std::string DeviceInfo::getOSName() const { return orUnknown(platform::SystemInfo::osName()); }
std::string DeviceInfo::getOSVersion() const { return orUnknown(platform::SystemInfo::osVersion()); }
std::string DeviceInfo::getModel() const { return orUnknown(platform::SystemInfo::model()); }
std::string DeviceInfo::getManufacturer() const { return orUnknown(platform::SystemInfo::manufacturer()); }
// A fixed value, not a measurement, so physical sizes computed from it are nominal.
int DeviceInfo::getPPI() const { return 80; }

} // namespace pf
