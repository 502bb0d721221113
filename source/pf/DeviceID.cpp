/*
 * Asks for the machine identifier under a path fixed at construction, and substitutes a
 * placeholder text when none comes back.
 */
#include "pf/DeviceID.h"

#include "platform/SystemInfo.h"
#include "util/SHA1.h"

namespace pf
{

class DeviceID::Impl : public lang::Object
{
public:
    explicit Impl(const std::string& idFile) : path(idFile) {}
    std::string path;
};

DeviceID::DeviceID() : m_impl(new Impl("/etc/machine-id")) {}

DeviceID::DeviceID(const std::string& idFile) : m_impl(new Impl(idFile)) {}

DeviceID::~DeviceID() {}

std::vector<char> DeviceID::getDeviceID()
{
    std::vector<char> id = platform::SystemInfo::machineId(m_impl->path);
    if (id.empty()) {
        // Held in a local so that begin and end belong to one string; emptyID returns a new one
        // per call.
        const std::string empty = emptyID();
        id.assign(empty.begin(), empty.end());
    }
    return id;
}

std::string DeviceID::getDeviceIDHash()
{
    // Machines without a readable identifier all share one hash, that of the placeholder.
    return util::SHA1::hash(getDeviceID());
}

} // namespace pf
